// kelto-cli: range extraction from the command line, on the same validation and messages as the
// dialog. Success messages go to standard output, every other message to standard error.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Extract.h"
#include "Messages.h"
#include "ProgressLine.h"
#include "StopSignals.h"
#include "Version.h"

namespace {

const char kUsage[] =
    "Usage: kelto-cli [--cut] [--offset] [--progress] [--] INPUT OUTPUT START END\n"
    "       kelto-cli --help | --version\n"
    "\n"
    "Copies the bytes from START to END of INPUT into OUTPUT (created or emptied).\n"
    "  --cut     cut the range: it also leaves INPUT, the bytes behind it move down\n"
    "  --offset  END is the length of the range, not the address of its last byte\n"
    "  --progress  show the progress on standard error even when it is not a terminal\n"
    "Addresses are decimal, or hexadecimal with the prefix 0x.\n"
    "\n"
    "Exit status: 0 when the range was copied or cut, 1 when the request was refused or\n"
    "the operation failed, 2 for a usage error.\n";

// The request lives here; there are no controls to exchange it with.
class CommandLineDialog : public IExtractDialog {
public:
    BOOL UpdateData(BOOL) override { return TRUE; }
    std::string& WorkText() override { return m_strTemp; }

private:
    std::string m_strTemp;
};

// Prints what the dialog would show in message boxes: success on standard output, everything
// else on standard error.
class ConsoleMessages : public IMessageBoxSink {
public:
    explicit ConsoleMessages(ProgressLine& progress) : m_progress(progress) {}

    int ShowMessageBox(const std::string& text, UINT type, UINT) override {
        m_progress.Clear();
        if ((type & MB_ICONMASK) == MB_ICONINFORMATION) {
            std::fprintf(stdout, "%s\n", text.c_str());
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "kelto-cli: %s\n", text.c_str());
        }
        return IDOK;
    }

private:
    ProgressLine& m_progress;
};

// Runs the command with the progress line and the stop signals: a signal during the copy stops
// it at once, one during the move of a Cut lets the move finish or be undone first; either way
// kelto-cli then ends by that signal.
ExtractOutcome RunExtraction(RangeRequest& request, bool forceProgress) {
    StopSignalScope stopSignals;
    ProgressLine progress(stderr, ProgressLineWanted(forceProgress), [] { return StopSignalScope::Caught() != 0; });
    ConsoleMessages messages(progress);
    SetMessageBoxSink(&messages);
    CommandLineDialog dialog;
    const ExtractOutcome outcome = ExtractRange(dialog, request, MessageBoxReporter(), progress);
    SetMessageBoxSink(nullptr);
    progress.Clear();
    stopSignals.RaiseCaught();
    return outcome;
}

int UsageError(const char* problem) {
    std::fprintf(stderr, "kelto-cli: %s\n%s", problem, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    IgnoreWriteSignals();

    RangeRequest request;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool forceProgress = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
            operands.push_back(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(argument, "--cut") == 0) {
            request.m_nMode = kModeCut;
        } else if (std::strcmp(argument, "--offset") == 0) {
            request.m_nEndKind = kEndOffset;
        } else if (std::strcmp(argument, "--progress") == 0) {
            forceProgress = true;
        } else if (std::strcmp(argument, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (std::strcmp(argument, "--version") == 0) {
            std::printf("kelto-cli %s\n", KELTO_VERSION_TEXT);
            return 0;
        } else {
            return UsageError((std::string("unknown option ") + argument).c_str());
        }
    }
    if (operands.size() != 4) return UsageError("expected INPUT OUTPUT START END");
    request.m_strInputFile = operands[0];
    request.m_strOutputFile = operands[1];
    request.m_strStart = operands[2];
    request.m_strEnd = operands[3];

    return RunExtraction(request, forceProgress).Succeeded() ? 0 : 1;
}
