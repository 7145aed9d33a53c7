// The command-line parser and the option lines of --help.
#include "CommandLineOptions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Where the help text of each option begins.
constexpr std::size_t kHelpColumn = 20;

// Compares the whole argument with both names, so "--name=value" and bundled short options such as
// "-ab" are not taken apart: unless the table holds that exact text, the result is null. The first
// matching entry wins. The pointer leads into the table and is valid only as long as the table is.
const CommandLineOption* FindOption(const std::vector<CommandLineOption>& table, const char* argument) {
    for (const CommandLineOption& option : table) {
        if (std::strcmp(argument, option.longName) == 0 ||
            (option.shortName != nullptr && std::strcmp(argument, option.shortName) == 0)) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

bool CommandLineReading::Has(int id) const {
    return std::any_of(options.begin(), options.end(), [id](const Given& given) { return given.id == id; });
}

std::string CommandLineReading::Value(int id) const {
    // Searching from the back makes the last of several occurrences win. An option without a
    // valueName also yields an empty string; Has tells whether it was given.
    for (auto given = options.rbegin(); given != options.rend(); ++given) {
        if (given->id == id) return given->value;
    }
    return std::string();
}

CommandLineReading ReadCommandLine(int argc, const char* const* argv, const std::vector<CommandLineOption>& table,
                                   DashDigit dashDigit) {
    CommandLineReading reading;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool negativeNumber =
            dashDigit == DashDigit::Operand && std::isdigit(static_cast<unsigned char>(argument[1]));
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0' || negativeNumber) {
            reading.operands.push_back(argument);
            continue;
        }
        // Reached only while options are still open, so a second "--" has already become an
        // operand above.
        if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        const CommandLineOption* option = FindOption(table, argument);
        if (option == nullptr) {
            reading.problem = std::string("unknown option ") + argument;
            return reading;
        }
        CommandLineReading::Given given{option->id, std::string()};
        if (option->valueName != nullptr) {
            // The next argument is the value whatever it begins with, even "--" or another
            // option's name. A missing or empty one is a usage error, so a recorded value is not
            // empty.
            if (++i == argc || argv[i][0] == '\0') {
                reading.problem = std::string(option->longName) + " needs " + option->missingValue;
                return reading;
            }
            given.value = argv[i];
        }
        reading.options.push_back(given);
        // Operands met before this option are kept; an unknown option after it is not reported.
        if (option->answersAlone) return reading;
    }
    return reading;
}

std::string OptionHelpLines(const std::vector<CommandLineOption>& table) {
    std::string lines;
    for (const CommandLineOption& option : table) {
        if (option.help == nullptr) continue;
        std::string names = "  ";
        if (option.shortName != nullptr) names += std::string(option.shortName) + ", ";
        names += option.longName;
        if (option.valueName != nullptr) names += std::string(" ") + option.valueName;
        // At least two spaces follow the names: 18 characters are padded to column 20, but 25 push
        // the help to column 27, while its continuation lines still start at column 20.
        names.resize(std::max(kHelpColumn, names.size() + 2), ' ');
        lines += names;
        for (const char* text = option.help; *text != '\0'; ++text) {
            lines += *text;
            if (*text == '\n') lines += std::string(kHelpColumn, ' ');
        }
        lines += '\n';
    }
    return lines;
}
