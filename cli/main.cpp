// kelto-cli: range extraction from the command line, on the same validation and messages as the
// dialog. Success messages go to standard output, every other message to standard error; with
// OUTPUT "-" the range itself goes to standard output and every message to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CommandLineDialog.h"
#include "Extract.h"
#include "Messages.h"
#include "Paths.h"
#include "ProgressLine.h"
#include "Resources.h"
#include "Scan.h"
#include "StopSignals.h"
#include "Version.h"

namespace {

const char kUsage[] =
    "Usage: kelto-cli [--cut] [--offset] [--no-clobber] [--progress] [--] INPUT OUTPUT START END\n"
    "       kelto-cli --scan [--extract DIR] [--progress] [--] FILE\n"
    "       kelto-cli --help | --version\n"
    "\n"
    "Copies the bytes from START to END of INPUT into OUTPUT (created or emptied).\n"
    "OUTPUT - writes them to standard output (not with --cut). A cut needs an OUTPUT file:\n"
    "a device such as /dev/null is refused.\n"
    "  --cut             cut the range: it also leaves INPUT, the bytes behind it move down\n"
    "  --offset          END is the length of the range, not the address of its last byte\n"
    "  -n, --no-clobber  refuse an OUTPUT that exists instead of replacing it\n"
    "  --progress        show the progress on standard error even when it is not a terminal\n"
    "  --scan            list the known pieces of FILE (gzip, bzip2, xz, zstd, lz4, zip, 7z,\n"
    "                    tar, cpio, squashfs, iso9660, elf, png, jpeg, gif, bmp, pdf, sqlite,\n"
    "                    riff): START, LENGTH, TYPE, DESCRIPTION\n"
    "  --extract DIR     with --scan: copy each piece that lies in no other into DIR as\n"
    "                    NNN-START.TYPE; an existing file stops the run before any is written\n"
    "Addresses are decimal, or hexadecimal with the prefix 0x.\n"
    "\n"
    "Exit status: 0 when the range was copied or cut (--scan: the file was read through), 1 when\n"
    "the request was refused or the operation failed, 2 for a usage error, 3 when a cut is\n"
    "complete but the input file could not be flushed to the disk (do not cut it again).\n";

// OUTPUT that stands for standard output.
const char kStandardOutput[] = "-";

// Prints what the dialog would show in message boxes: success on standard output (standard
// error when the range goes to standard output), everything else on standard error. A failure
// message with the stop icon is followed by its reason.
class ConsoleMessages : public IMessageBoxSink, public IExtractReporter {
public:
    // `inputName` and `outputName` name the files in reasons, as the user wrote them.
    ConsoleMessages(std::string inputName, std::string outputName, bool successToStandardError,
                    ProgressLine& progress)
        : m_inputName(std::move(inputName)),
          m_outputName(std::move(outputName)),
          m_successToStandardError(successToStandardError),
          m_progress(progress) {}

    int ShowMessageBox(const std::string& text, UINT type, UINT) override {
        Print(text, type);
        return IDOK;
    }

    void Report(const ExtractMessage& message) override {
        // A reader of standard output that stopped early (| head) is no failure: kelto-cli ends
        // by SIGPIPE, silently, as cat does. Only a Copy writes there: the input is unchanged.
        if (m_successToStandardError && message.failedFile == ExtractFile::Output &&
            message.systemError == EPIPE) {
            m_progress.Clear();
            std::signal(SIGPIPE, SIG_DFL);
            std::raise(SIGPIPE);
        }
        std::string text = message.text;
        if (text.empty()) AfxLoadString(message.stringId, text);
        Print(text, message.type);
        // After a failure message, the system's reason, as other command-line tools give it.
        const std::string reason = FailureReasonText(message, m_inputName, m_outputName);
        if (!reason.empty()) std::fprintf(stderr, "kelto-cli: %s\n", reason.c_str());
    }

private:
    void Print(const std::string& text, UINT type) const {
        m_progress.Clear();
        if ((type & MB_ICONMASK) == MB_ICONINFORMATION && !m_successToStandardError) {
            std::fprintf(stdout, "%s\n", text.c_str());
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "kelto-cli: %s\n", text.c_str());
        }
    }

    std::string m_inputName;
    std::string m_outputName;
    bool m_successToStandardError;
    ProgressLine& m_progress;
};

// The dialog converts the number at the start of an address and ignores any text after it
// (12abc is 12, 1e6 is 1, 0x1g is 1). A terminal user is told what was used. Returns false
// when `text` holds no number at all (the request is then refused with its own message).
bool WarnAboutTextAfterNumber(const char* operand, const std::string& text) {
    if (ConvertedNumberLength(text.c_str(), STIF_SUPPORT_HEX) == 0) return false;
    const std::string used = NumberReadBeforeText(text);
    if (!used.empty()) {
        std::fprintf(stderr, "kelto-cli: warning: %s '%s' is taken as %s: the text after the number is ignored\n",
                     operand, text.c_str(), used.c_str());
    }
    return true;
}

// A standard stream that the caller closed (2>&-) would make the next file opened take its
// number, and a message printed to it would be written into that file, maybe the input of a
// Cut. Each closed one is held by /dev/null, opened the other way round, so that using it still
// fails as it would have.
void HoldClosedStandardStreams() {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(stream, F_GETFD) >= 0) continue;
        const int holder = open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (holder >= 0 && holder != stream) {
            dup2(holder, stream);
            close(holder);
        }
    }
}

// Runs the command with the progress line and the stop signals: a signal during the copy stops
// it at once, one during the move of a Cut lets the move finish or be undone first; either way
// kelto-cli then ends by that signal.
ExtractOutcome RunExtraction(RangeRequest& request, bool forceProgress, bool toStandardOutput) {
    StopSignalScope stopSignals;
    ProgressLine progress(stderr, ProgressLineWanted(forceProgress), [] { return StopSignalScope::Caught() != 0; });
    ConsoleMessages messages(request.m_strInputFile, toStandardOutput ? "standard output" : request.m_strOutputFile,
                             toStandardOutput, progress);
    SetMessageBoxSink(&messages);
    CommandLineDialog dialog;
    const ExtractOutcome outcome = ExtractRange(dialog, request, messages, progress);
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
    HoldClosedStandardStreams();
    std::setlocale(LC_ALL, "");
    res::RegisterResources();
    // A reader that closes the pipe of OUTPUT "-", or a file size limit, makes the write fail
    // (116) instead of ending kelto-cli in the middle of a move.
    IgnoreWriteSignals();

    RangeRequest request;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    bool forceProgress = false;
    bool scan = false;
    std::string extractFolder;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // "-" is standard output, and "-5" a (negative) number, not an option.
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0' ||
            std::isdigit(static_cast<unsigned char>(argument[1]))) {
            operands.push_back(argument);
        } else if (std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(argument, "--cut") == 0) {
            request.m_nMode = kModeCut;
        } else if (std::strcmp(argument, "--offset") == 0) {
            request.m_nEndKind = kEndOffset;
        } else if (std::strcmp(argument, "-n") == 0 || std::strcmp(argument, "--no-clobber") == 0) {
            request.m_bNoClobber = true;
        } else if (std::strcmp(argument, "--progress") == 0) {
            forceProgress = true;
        } else if (std::strcmp(argument, "--scan") == 0) {
            scan = true;
        } else if (std::strcmp(argument, "--extract") == 0) {
            if (++i == argc || argv[i][0] == '\0') return UsageError("--extract needs a folder");
            extractFolder = argv[i];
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
    if (scan) {
        if (operands.size() != 1) return UsageError("--scan expects one FILE");
        return RunScanCommand(operands, extractFolder, forceProgress);
    }
    if (!extractFolder.empty()) return UsageError("--extract goes with --scan");
    if (operands.size() != 4) return UsageError("expected INPUT OUTPUT START END");
    request.m_strInputFile = operands[0];
    request.m_strOutputFile = operands[1];
    request.m_strStart = operands[2];
    request.m_strEnd = operands[3];
    const bool toStandardOutput = request.m_strOutputFile == kStandardOutput;
    if (toStandardOutput) {
        if (request.m_nMode == kModeCut) return UsageError("--cut cannot write to standard output (-)");
        request.m_hOutputStream = STDOUT_FILENO;
    }
    if (WarnAboutTextAfterNumber("START", request.m_strStart)) WarnAboutTextAfterNumber("END", request.m_strEnd);

    const ExtractOutcome outcome = RunExtraction(request, forceProgress, toStandardOutput);
    if (outcome.result == ExtractResult::CutNotFlushed) return 3;
    return outcome.Succeeded() ? 0 : 1;
}
