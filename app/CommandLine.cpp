// kelto's command line.
#include "CommandLine.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "CommandLineOptions.h"
#include "Version.h"

namespace {

// Turns the program's arguments into one KeltoCommandLine and answers those that need no dialog.
// ParseKeltoCommandLine has ReadCommandLine sort the arguments by the kOptions table and reduces
// the reading to a single action; AnswerKeltoCommandLine prints what that action calls for and
// returns the exit status.
const char kUsage[] =
    "Usage: kelto [--] [FILE]\n"
    "       kelto --help | --version\n"
    "\n"
    "Opens the dialog that copies or cuts a range of bytes of a file into another file.\n"
    "  FILE  fills the input field, as if it had been typed there\n";

enum Option { kHelp, kVersion };

// A new option needs an id above, a row here, a Has() test in ParseKeltoCommandLine and a line in
// kUsage.
const std::vector<CommandLineOption> kOptions = {
    {kHelp, nullptr, "--help", nullptr, nullptr, nullptr, true},
    {kVersion, nullptr, "--version", nullptr, nullptr, nullptr, true},
};

// A command line that asks for `action` and nothing else.
KeltoCommandLine Only(KeltoCommandLine::Action action, std::string problem = std::string()) {
    KeltoCommandLine commandLine;
    commandLine.action = action;
    commandLine.problem = std::move(problem);
    return commandLine;
}

}  // namespace

KeltoCommandLine ParseKeltoCommandLine(int argc, const char* const* argv) {
    const CommandLineReading reading = ReadCommandLine(argc, argv, kOptions);
    // The order of these tests sets the precedence: a reading problem beats --help, which beats
    // --version, and both beat the operand count.
    if (!reading.problem.empty()) return Only(KeltoCommandLine::Action::UsageError, reading.problem);
    if (reading.Has(kHelp)) return Only(KeltoCommandLine::Action::ShowHelp);
    if (reading.Has(kVersion)) return Only(KeltoCommandLine::Action::ShowVersion);
    if (reading.operands.size() > 1) return Only(KeltoCommandLine::Action::UsageError, "expected at most one FILE");
    // The action keeps its default, RunDialog.
    KeltoCommandLine commandLine;
    if (!reading.operands.empty()) commandLine.fileName = reading.operands[0];
    return commandLine;
}

int AnswerKeltoCommandLine(const KeltoCommandLine& commandLine) {
    switch (commandLine.action) {
    case KeltoCommandLine::Action::ShowHelp:
        std::fputs(kUsage, stdout);
        return 0;
    case KeltoCommandLine::Action::ShowVersion:
        std::printf("kelto %s\n", KELTO_VERSION_TEXT);
        return 0;
    case KeltoCommandLine::Action::UsageError:
        // The problem goes through "%s", so a "%" in it prints unchanged.
        std::fprintf(stderr, "kelto: %s\n%s", commandLine.problem.c_str(), kUsage);
        return 2;
    case KeltoCommandLine::Action::RunDialog:
        break;
    }
    return 0;
}
