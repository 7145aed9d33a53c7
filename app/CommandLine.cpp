// kelto's command line.
#include "CommandLine.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "CommandLineOptions.h"
#include "Version.h"

namespace {

const char kUsage[] =
    "Usage: kelto [--] [FILE] [--start ADDR [--end ADDR | --offset LEN] [--cut] [--output OUT]]\n"
    "       kelto --help | --version\n"
    "\n"
    "Opens the dialog that copies or cuts a range of bytes of a file into another file.\n"
    "  FILE              fills the input field, as if it had been typed there\n";

enum Option { kHelp, kVersion, kStart, kEnd, kOffset, kCut, kOutput };

const std::vector<CommandLineOption> kOptions = {
    {kHelp, nullptr, "--help", nullptr, nullptr, nullptr, true},
    {kVersion, nullptr, "--version", nullptr, nullptr, nullptr, true},
    {kStart, nullptr, "--start", "ADDR", "an address",
     "fills the start address and opens the dialog with the hex view shown,\n"
     "the range selected in it (or the caret at ADDR without an end) and the\n"
     "focus in the view: nothing runs until Proceed",
     false},
    {kEnd, nullptr, "--end", "ADDR", "an address", "fills the end address (the range's last byte)", false},
    {kOffset, nullptr, "--offset", "LEN", "a length", "fills the offset (the range's length) and chooses Offset", false},
    {kCut, nullptr, "--cut", nullptr, nullptr, "chooses Cut range to file", false},
    {kOutput, nullptr, "--output", "OUT", "a file name", "fills the output file", false},
};
// The options that fill the range's fields, which only --start makes the dialog show.
const Option kRangeOptions[] = {kEnd, kOffset, kCut, kOutput};
const char* const kRangeOptionNames[] = {"--end", "--offset", "--cut", "--output"};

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
    if (!reading.problem.empty()) return Only(KeltoCommandLine::Action::UsageError, reading.problem);
    if (reading.Has(kHelp)) return Only(KeltoCommandLine::Action::ShowHelp);
    if (reading.Has(kVersion)) return Only(KeltoCommandLine::Action::ShowVersion);
    if (reading.operands.size() > 1) return Only(KeltoCommandLine::Action::UsageError, "expected at most one FILE");
    if (reading.Has(kEnd) && reading.Has(kOffset)) {
        return Only(KeltoCommandLine::Action::UsageError, "--end and --offset exclude each other");
    }
    KeltoCommandLine commandLine;
    if (!reading.operands.empty()) commandLine.fields.m_strInputFile = reading.operands[0];
    commandLine.rangeGiven = reading.Has(kStart);
    for (std::size_t i = 0; i < sizeof kRangeOptions / sizeof kRangeOptions[0]; ++i) {
        if (!commandLine.rangeGiven && reading.Has(kRangeOptions[i])) {
            return Only(KeltoCommandLine::Action::UsageError, std::string(kRangeOptionNames[i]) + " needs --start");
        }
    }
    if (commandLine.rangeGiven && commandLine.fields.m_strInputFile.empty()) {
        return Only(KeltoCommandLine::Action::UsageError, "--start needs a FILE");
    }
    commandLine.fields.m_strStart = reading.Value(kStart);
    commandLine.fields.m_strOutputFile = reading.Value(kOutput);
    commandLine.fields.m_nMode = reading.Has(kCut) ? kModeCut : kModeCopy;
    commandLine.fields.m_nEndKind = reading.Has(kOffset) ? kEndOffset : kEndAddress;
    commandLine.fields.m_strEnd = reading.Value(reading.Has(kOffset) ? kOffset : kEnd);
    return commandLine;
}

int AnswerKeltoCommandLine(const KeltoCommandLine& commandLine) {
    switch (commandLine.action) {
    case KeltoCommandLine::Action::ShowHelp:
        std::fputs(kUsage, stdout);
        std::fputs(OptionHelpLines(kOptions).c_str(), stdout);
        return 0;
    case KeltoCommandLine::Action::ShowVersion:
        std::printf("kelto %s\n", KELTO_VERSION_TEXT);
        return 0;
    case KeltoCommandLine::Action::UsageError:
        std::fprintf(stderr, "kelto: %s\n%s%s", commandLine.problem.c_str(), kUsage, OptionHelpLines(kOptions).c_str());
        return 2;
    case KeltoCommandLine::Action::RunDialog:
        break;
    }
    return 0;
}
