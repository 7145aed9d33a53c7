// The command lines of kelto and kelto-cli: one table of options per program, read by one
// parser, and the option lines of --help made from the same table (the man pages and the bash
// completion are checked against --help when they are installed).
#pragma once

#include <string>
#include <vector>

// One option of a program.
struct CommandLineOption {
    int id;                    // the caller's own number for it
    const char* shortName;     // "-n", or null
    const char* longName;      // "--no-clobber"
    const char* valueName;     // "DIR" for an option that takes the next argument, or null
    const char* missingValue;  // what the usage error says it needs: "a folder"
    const char* help;          // its line in --help (lines after the first start with "\n"), or
                               // null for an option the usage lines name already
    bool answersAlone;         // --help, --version: read as soon as it is met, the rest ignored
};

struct CommandLineReading {
    struct Given {
        int id;
        std::string value;  // the option's argument, for one with a valueName
    };
    std::vector<Given> options;         // in the order given
    std::vector<std::string> operands;  // in the order given
    std::string problem;                // a usage error ("unknown option -x"); empty when none

    bool Has(int id) const;
    // The value of the last occurrence of the option, or empty.
    std::string Value(int id) const;
};

// How the parser reads an argument that begins with "-" and a digit.
enum class DashDigit { Option, Operand };

// Reads the arguments after the program's name. An argument that begins with "-" is an option
// until "--", which ends them; "-" alone is an operand, and so is "-5" with DashDigit::Operand.
// Reading stops at the first problem, and at an option that answers alone (which is then the
// last of `options`).
CommandLineReading ReadCommandLine(int argc, const char* const* argv, const std::vector<CommandLineOption>& table,
                                   DashDigit dashDigit = DashDigit::Option);

// The option lines of --help: each option's names and value in a column, its help after them.
std::string OptionHelpLines(const std::vector<CommandLineOption>& table);
