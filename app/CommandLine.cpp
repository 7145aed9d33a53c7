// kelto's command line.
#include "CommandLine.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "Version.h"

namespace {

const char kUsage[] =
    "Usage: kelto [--] [FILE]\n"
    "       kelto --help | --version\n"
    "\n"
    "Opens the dialog that copies or cuts a range of bytes of a file into another file.\n"
    "  FILE  fills the input field, as if it had been typed there\n";

// A command line that asks for `action` and nothing else.
KeltoCommandLine Only(KeltoCommandLine::Action action, std::string problem = std::string()) {
    KeltoCommandLine commandLine;
    commandLine.action = action;
    commandLine.problem = std::move(problem);
    return commandLine;
}

}  // namespace

KeltoCommandLine ParseKeltoCommandLine(int argc, const char* const* argv) {
    KeltoCommandLine commandLine;
    bool optionsEnded = false;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
            if (haveFile) {
                return Only(KeltoCommandLine::Action::UsageError, "expected at most one FILE");
            }
            commandLine.fileName = argument;
            haveFile = true;
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(argument, "--help") == 0) {
            return Only(KeltoCommandLine::Action::ShowHelp);
        } else if (std::strcmp(argument, "--version") == 0) {
            return Only(KeltoCommandLine::Action::ShowVersion);
        } else {
            return Only(KeltoCommandLine::Action::UsageError,
                        std::string("unknown option ") + argument);
        }
    }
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
        std::fprintf(stderr, "kelto: %s\n%s", commandLine.problem.c_str(), kUsage);
        return 2;
    case KeltoCommandLine::Action::RunDialog:
        break;
    }
    return 0;
}
