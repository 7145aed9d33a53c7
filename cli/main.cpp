// kelto-cli: range extraction from the command line, on the same validation and messages as the
// dialog. Success messages go to standard output, every other message to standard error; with
// OUTPUT "-" the range itself goes to standard output and every message to standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "CommandLineOptions.h"
#include "ConsoleMessages.h"
#include "CutJournal.h"
#include "CutRecovery.h"
#include "Entropy.h"
#include "Extract.h"
#include "Paths.h"
#include "ProgressLine.h"
#include "Resource.h"
#include "Resources.h"
#include "Scan.h"
#include "StopSignals.h"
#include "Version.h"

namespace {

enum Option {
    kCut, kInsert, kOffset, kNoClobber, kProgress, kScan, kGaps, kExtract, kMaxPieces, kEntropy, kBlock, kPlot,
    kPlotSize, kRecover, kHelp, kVersion
};

const std::vector<CommandLineOption> kOptions = {
    {kCut, nullptr, "--cut", nullptr, nullptr,
     "cut the range: it also leaves INPUT, the bytes behind it move down", false},
    {kInsert, nullptr, "--insert", nullptr, nullptr,
     "insert the bytes of the file PIECE into INPUT at START: the bytes from\n"
     "START on move up, INPUT grows by PIECE's size (START equal to INPUT's size\n"
     "appends); an insert of a cut's output at the cut's START takes the cut back",
     false},
    {kOffset, nullptr, "--offset", nullptr, nullptr,
     "END is the length of the range, not the address of its last byte", false},
    {kNoClobber, "-n", "--no-clobber", nullptr, nullptr, "refuse an OUTPUT that exists instead of replacing it", false},
    {kProgress, nullptr, "--progress", nullptr, nullptr,
     "show the progress on standard error even when it is not a terminal", false},
    {kScan, nullptr, "--scan", nullptr, nullptr,
     "list the known pieces of FILE (gzip, bzip2, xz, zstd, lz4, zip, 7z,\n"
     "tar, cpio, squashfs, iso9660, elf, png, jpeg, gif, bmp, pdf, sqlite,\n"
     "riff, ar, lzip, lzma, lzop, cab, uimage, fdt, android-boot,\n"
     "android-sparse, cramfs, romfs, jffs2, ubi, ubifs, pe, wasm, isomedia,\n"
     "ogg, flac, tiff, ico, cur, truetype, opentype, ttc, woff, woff2; disk\n"
     "images mbr and gpt with each partition, file systems ext2, ext3, ext4,\n"
     "fat12, fat16, fat32, exfat, ntfs, xfs, btrfs, swap): START, LENGTH,\n"
     "TYPE, DESCRIPTION ending with how the end was found, sorted by START\n"
     "(longer first), each printed once the scan is 64 KiB past its start;\n"
     "pieces inside 16 others are left out (standard error says where); a\n"
     "file with none lists nothing (on a terminal, standard error says so);\n"
     "a stop signal ends the scan within a second, the pieces confirmed so\n"
     "far listed",
     false},
    {kGaps, nullptr, "--gaps", nullptr, nullptr,
     "with --scan: also list the ranges that no outer piece covers, as\n"
     "padding (every byte one value: constant 0xHH) or unknown (with its\n"
     "entropy in bits per byte), in the listing's order",
     false},
    {kExtract, nullptr, "--extract", "DIR", "a folder",
     "with --scan: copy each piece that lies in no other into DIR as\n"
     "NNN-START.TYPE, once the scan has counted them; more than 10,000, or an\n"
     "existing file, stops the run before any is written",
     false},
    {kMaxPieces, nullptr, "--max-pieces", "N", "a number",
     "with --extract: write up to N pieces instead of 10,000 (more is refused);\n"
     "over 10,000, a second scan writes them",
     false},
    {kEntropy, nullptr, "--entropy", nullptr, nullptr,
     "list the entropy of FILE block by block: START, LENGTH, ENTROPY in bits\n"
     "per byte with three decimals, and constant 0xHH where every byte is that\n"
     "one value; a stop signal ends it within a second, the blocks listed stay",
     false},
    {kBlock, nullptr, "--block", "N", "a length",
     "with --entropy: blocks of N bytes instead of 1 MiB (decimal or 0x)", false},
    {kPlot, nullptr, "--plot", "OUT.png", "a file",
     "with --entropy or --scan: also draw the entropy against the address into\n"
     "the PNG file OUT.png (created or emptied), with the pieces as labelled\n"
     "bands after a scan",
     false},
    {kPlotSize, nullptr, "--plot-size", "WxH", "a size",
     "with --plot: a picture of W by H pixels instead of 1200x400", false},
    {kRecover, nullptr, "--recover", "FILE", "a file",
     "complete the interrupted cut of FILE from its journal FILE.kelto-journal,\n"
     "or remove a journal that has nothing left to do; the only command that\n"
     "completes one (a stop signal ends it after its current stretch: run it again)",
     false},
    {kHelp, nullptr, "--help", nullptr, nullptr, nullptr, true},
    {kVersion, nullptr, "--version", nullptr, nullptr, nullptr, true},
};

std::string Usage() {
    return "Usage: kelto-cli [--cut] [--offset] [--no-clobber] [--progress] [--] INPUT OUTPUT START END\n"
           "       kelto-cli --insert [--progress] [--] INPUT PIECE START\n"
           "       kelto-cli --scan [--gaps] [--extract DIR [--max-pieces N]] [--entropy [--block N]]\n"
           "                 [--plot OUT.png [--plot-size WxH]] [--progress] [--] FILE\n"
           "       kelto-cli --entropy [--block N] [--plot OUT.png [--plot-size WxH]] [--progress] [--] FILE\n"
           "       kelto-cli --recover FILE\n"
           "       kelto-cli --help | --version\n"
           "\n"
           "Copies the bytes from START to END of INPUT into OUTPUT (created or emptied).\n"
           "OUTPUT - writes them to standard output (not with --cut). A cut needs an OUTPUT file:\n"
           "a device such as /dev/null is refused.\n" +
           OptionHelpLines(kOptions) +
           "Addresses are decimal, or hexadecimal with the prefix 0x.\n"
           "\n"
           "A cut of a short range, and every insert, keeps a journal beside INPUT while it runs. A\n"
           "command given a file whose cut or insert was interrupted (a power loss, a crash) is refused\n"
           "until kelto-cli --recover FILE completes that cut, or puts the file back as it was before\n"
           "that insert. Only a journal of the user's own (or root's), a regular file with one\n"
           "link that nobody else may write, is ever read; anything else at its name is left alone.\n"
           "\n"
           "Exit status: 0 when the range was copied or cut or the piece inserted (--scan: the file\n"
           "was read through, and so with --entropy; --recover: nothing is left to complete), 1 when\n"
           "the request was refused or the operation failed (or a journal does not match its file, or\n"
           "an interrupted cut waits for --recover),\n"
           "2 for a usage error (one line on standard error says what was wrong),\n"
           "3 when a cut or an insert is complete but the input file could not be flushed to the disk\n"
           "(do not cut or insert it again).\n";
}

// OUTPUT that stands for standard output.
const char kStandardOutput[] = "-";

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
ExtractOutcome RunExtraction(const RangeRequest& request, const OutputTarget& target, bool forceProgress) {
    const bool toStandardOutput = target.stream != INVALID_HANDLE_VALUE;
    StopSignalScope stopSignals;
    ProgressLine progress(stderr, ProgressLineWanted(forceProgress), [] { return StopSignalScope::Caught() != 0; });
    const std::string outputName = toStandardOutput ? "standard output" : request.m_strOutputFile;
    // kelto-cli asks nothing: it has warned of text after a number already, replaces an output
    // as scripts expect (--no-clobber keeps one), and warns of a Cut into memory and goes on.
    const auto answer = [&](const ExtractMessage& question) {
        // An interrupted Cut is completed only when asked for with --recover.
        if (question.stringId == IDS_COMPLETE_INTERRUPTED_CUT || question.stringId == IDS_PUT_BACK_INTERRUPTED_INSERT) {
            const UINT id = question.stringId == IDS_COMPLETE_INTERRUPTED_CUT ? IDS_RECOVER_FIRST : IDS_RECOVER_INSERT_FIRST;
            PrintExtractMessages({ExtractMessage{id, question.values, MessageKind::RefusedEntry}},
                                 request.m_strInputFile, outputName, SuccessMessages::ToStandardOutput, progress);
            return false;
        }
        if (question.stringId == IDS_CUT_INTO_MEMORY) {
            PrintExtractMessages({ExtractMessage{IDS_CUT_INTO_MEMORY_WARNING, question.values, MessageKind::Warning}},
                                 request.m_strInputFile, outputName, SuccessMessages::ToStandardOutput, progress);
        }
        return true;
    };
    const ExtractOutcome outcome = ExtractRange(request, target, progress, answer);
    const SuccessMessages successes =
        toStandardOutput ? SuccessMessages::ToStandardError : SuccessMessages::ToStandardOutput;
    // A reader of standard output that stopped early (| head) is no failure: kelto-cli ends by
    // SIGPIPE, silently, as cat does. Only a Copy writes there: the input is unchanged.
    const auto brokenPipe = std::find_if(outcome.messages.begin(), outcome.messages.end(), [](const ExtractMessage& m) {
        return m.failedFile == ExtractFile::Output && m.systemError == EPIPE;
    });
    if (toStandardOutput && brokenPipe != outcome.messages.end()) {
        PrintExtractMessages({outcome.messages.begin(), brokenPipe}, request.m_strInputFile, outputName, successes,
                             progress);
        progress.Clear();
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    PrintExtractMessages(outcome.messages, request.m_strInputFile, outputName, successes, progress);
    progress.Clear();
    stopSignals.RaiseCaught();
    return outcome;
}

// --recover FILE: completes the interrupted Cut of FILE, or removes a journal with nothing left
// to do. 0 when nothing is left to complete, 1 when the file cannot be opened, the journal does
// not match or is not Kelto's own, or the completion failed. A stop signal ends the completion
// after its current stretch, with the journal kept for the next run; kelto-cli then ends by that
// signal.
int RunRecovery(const std::string& path, bool forceProgress) {
    StopSignalScope stopSignals;
    ProgressLine progress(stderr, ProgressLineWanted(forceProgress), [] { return StopSignalScope::Caught() != 0; });
    const CutRecovery recovery = RecoverInterruptedCut(path, progress);
    PrintExtractMessages(recovery.messages, path, "", SuccessMessages::ToStandardOutput, progress);
    progress.Clear();
    if (recovery.result == CutRecoveryResult::NoJournal) {
        std::printf("kelto-cli: %s has no journal of an interrupted cut\n", path.c_str());
    }
    stopSignals.RaiseCaught();
    return recovery.StopsTheCommand() || recovery.result == CutRecoveryResult::Untrusted ? 1 : 0;
}

// Before a scan: a file whose Cut was interrupted is refused until --recover completes it, as is
// one whose journal does not match; a file at the journal's name that is not Kelto's own is
// named and left alone. The scan only reads: it removes nothing. Returns the exit status to end
// with, or -1 to go on.
int CheckBeforeScan(const std::string& path) {
    const CutJournalCheck journal = CheckCutJournal(path);
    std::vector<ExtractMessage> messages = journal.messages;
    if (journal.finding == JournalFinding::Interrupted) messages = {RecoverFirstMessage(path, journal)};
    ProgressLine quiet(stderr, false, [] { return false; });
    PrintExtractMessages(messages, path, "", SuccessMessages::ToStandardOutput, quiet);
    return journal.finding == JournalFinding::Interrupted || journal.finding == JournalFinding::Mismatch ? 1 : -1;
}

// Before a command with --plot: the picture may not go over FILE itself. Says why not and
// returns false when it would.
bool PlotCanBeWritten(const std::string& plotPath, const std::string& file) {
    struct stat picture, input;
    if (stat(plotPath.c_str(), &picture) == 0 && stat(file.c_str(), &input) == 0 && picture.st_dev == input.st_dev &&
        picture.st_ino == input.st_ino) {
        std::fprintf(stderr, "kelto-cli: %s is %s itself: the picture would replace it\n", plotPath.c_str(),
                     file.c_str());
        return false;
    }
    return true;
}

// Lists the entropy of `file` (`list`), or only counts it for the picture, and draws the picture
// into `plotPath` when one is asked for, with `pieces` (those of a scan). `blockSize`
// 0: blocks of about one column of the picture. Returns the exit status.
int RunEntropyAndPlot(const std::string& file, LONGLONG blockSize, bool list, bool forceProgress,
                      const std::string& plotPath, int plotWidth, int plotHeight, const std::vector<PicturedPiece>* pieces) {
    struct stat info;
    const LONGLONG size = stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
    EntropyPlot plot(size, plotWidth, plotHeight);
    if (blockSize == 0) blockSize = std::max<LONGLONG>(4096, (size + plot.Columns() - 1) / plot.Columns());
    if (pieces) {
        for (const PicturedPiece& piece : *pieces) plot.AddPiece(piece);
    }
    const int status = RunEntropyCommand(file, blockSize, list, forceProgress, plotPath.empty() ? nullptr : &plot);
    if (status != 0 || plotPath.empty()) return status;
    const std::size_t slash = file.find_last_of('/');
    if (const int error = plot.Write(plotPath, slash == std::string::npos ? file : file.substr(slash + 1))) {
        std::fprintf(stderr, "kelto-cli: %s: %s\n", plotPath.c_str(), std::strerror(error));
        return 1;
    }
    return 0;
}

// The N of --max-pieces: decimal digits only, or -1.
LONGLONG PieceCount(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(text);
}

// What was wrong, and where the help is, as the tools of the system say it.
int UsageError(const std::string& problem) {
    std::fprintf(stderr, "kelto-cli: %s\nTry 'kelto-cli --help' for more information.\n", problem.c_str());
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

    const CommandLineReading reading = ReadCommandLine(argc, argv, kOptions, DashDigit::Operand);
    if (!reading.problem.empty()) return UsageError(reading.problem);
    if (reading.Has(kHelp)) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    if (reading.Has(kVersion)) {
        std::printf("kelto-cli %s\n", KELTO_VERSION_TEXT);
        return 0;
    }
    const std::vector<std::string>& operands = reading.operands;
    const bool forceProgress = reading.Has(kProgress);
    const std::string extractFolder = reading.Value(kExtract);
    RangeRequest request;
    if (reading.Has(kCut)) request.m_nMode = kModeCut;
    if (reading.Has(kOffset)) request.m_nEndKind = kEndOffset;
    OutputTarget target;
    target.noClobber = reading.Has(kNoClobber);
    // --entropy and --plot, alone or after a scan.
    LONGLONG blockSize = kDefaultEntropyBlock;
    if (reading.Has(kBlock)) {
        if (!reading.Has(kEntropy)) return UsageError("--block goes with --entropy");
        blockSize = ReadBlockSize(reading.Value(kBlock));
        if (blockSize < 0) {
            return UsageError("--block expects a length of at least 1 byte (decimal, or hexadecimal with 0x), not '" +
                              reading.Value(kBlock) + "'");
        }
    }
    int plotWidth = kPlotDefaultWidth, plotHeight = kPlotDefaultHeight;
    if (reading.Has(kPlotSize)) {
        if (!reading.Has(kPlot)) return UsageError("--plot-size goes with --plot");
        if (!ReadPlotSize(reading.Value(kPlotSize), &plotWidth, &plotHeight)) {
            return UsageError("--plot-size expects WxH, each from " + std::to_string(kPlotSmallest) + " to " +
                              std::to_string(kPlotLargest) + " pixels, not '" + reading.Value(kPlotSize) + "'");
        }
    }
    const std::string plotPath = reading.Value(kPlot);
    if (reading.Has(kPlot) && !reading.Has(kEntropy) && !reading.Has(kScan)) {
        return UsageError("--plot goes with --entropy or --scan");
    }
    if (reading.Has(kEntropy) || reading.Has(kScan)) {
        const char* command = reading.Has(kScan) ? "--scan" : "--entropy";
        if (operands.size() != 1) return UsageError(std::string(command) + " expects one FILE");
    }
    if (reading.Has(kEntropy) && !reading.Has(kScan)) {
        if (reading.Has(kCut) || reading.Has(kInsert) || reading.Has(kOffset) || reading.Has(kNoClobber) ||
            reading.Has(kRecover) || reading.Has(kGaps) || !extractFolder.empty() || reading.Has(kMaxPieces)) {
            return UsageError("--entropy takes FILE and --block, --plot, --progress or --scan");
        }
        if (const int status = CheckBeforeScan(operands[0]); status >= 0) return status;
        if (!plotPath.empty() && !PlotCanBeWritten(plotPath, operands[0])) return 1;
        return RunEntropyAndPlot(operands[0], blockSize, true, forceProgress, plotPath, plotWidth, plotHeight,
                                 nullptr);
    }
    if (reading.Has(kScan)) {
        if (operands.size() != 1) return UsageError("--scan expects one FILE");
        LONGLONG maxPieces = -1;
        if (reading.Has(kMaxPieces)) {
            if (extractFolder.empty()) return UsageError("--max-pieces goes with --extract");
            maxPieces = PieceCount(reading.Value(kMaxPieces));
            if (maxPieces < 0) return UsageError("--max-pieces expects a whole number, not '" + reading.Value(kMaxPieces) + "'");
        }
        if (const int status = CheckBeforeScan(operands[0]); status >= 0) return status;
        if (!plotPath.empty() && !PlotCanBeWritten(plotPath, operands[0])) return 1;
        std::vector<PicturedPiece> pictured;
        const int status = RunScanCommand(operands, extractFolder, maxPieces, forceProgress, reading.Has(kGaps),
                                          plotPath.empty() ? nullptr : &pictured);
        if (status != 0 || (!reading.Has(kEntropy) && plotPath.empty())) return status;
        // The picture of a scan alone gets about one block a column of its plot area.
        if (!reading.Has(kEntropy)) blockSize = 0;
        return RunEntropyAndPlot(operands[0], blockSize, reading.Has(kEntropy), forceProgress, plotPath, plotWidth,
                                 plotHeight, &pictured);
    }
    if (!extractFolder.empty()) return UsageError("--extract goes with --scan");
    if (reading.Has(kGaps)) return UsageError("--gaps goes with --scan");
    if (reading.Has(kMaxPieces)) return UsageError("--max-pieces goes with --extract");
    if (reading.Has(kRecover)) {
        if (!operands.empty() || reading.Has(kCut) || reading.Has(kInsert) || reading.Has(kOffset) ||
            reading.Has(kNoClobber)) {
            return UsageError("--recover expects its FILE and nothing else");
        }
        return RunRecovery(reading.Value(kRecover), forceProgress);
    }
    if (reading.Has(kInsert)) {
        if (reading.Has(kCut)) return UsageError("--insert and --cut cannot go together");
        if (reading.Has(kOffset) || reading.Has(kNoClobber)) {
            return UsageError("--insert takes no --offset or --no-clobber");
        }
        if (operands.size() != 3) return UsageError("--insert expects INPUT PIECE START");
        if (operands[0] == kStandardOutput || operands[1] == kStandardOutput) {
            return UsageError("--insert needs files: - is neither an INPUT nor a PIECE");
        }
        request.m_nMode = kModeInsert;
        request.m_strInputFile = operands[0];
        request.m_strOutputFile = operands[1];
        request.m_strStart = operands[2];
        WarnAboutTextAfterNumber("START", request.m_strStart);
        const ExtractOutcome outcome = RunExtraction(request, target, forceProgress);
        if (outcome.result == ExtractResult::CutNotFlushed) return 3;
        return outcome.Succeeded() ? 0 : 1;
    }
    if (operands.size() != 4) return UsageError("expected INPUT OUTPUT START END");
    request.m_strInputFile = operands[0];
    request.m_strOutputFile = operands[1];
    request.m_strStart = operands[2];
    request.m_strEnd = operands[3];
    const bool toStandardOutput = request.m_strOutputFile == kStandardOutput;
    if (toStandardOutput) {
        if (request.m_nMode == kModeCut) return UsageError("--cut cannot write to standard output (-)");
        target.stream = STDOUT_FILENO;
    }
    if (WarnAboutTextAfterNumber("START", request.m_strStart)) WarnAboutTextAfterNumber("END", request.m_strEnd);

    const ExtractOutcome outcome = RunExtraction(request, target, forceProgress);
    if (outcome.result == ExtractResult::CutNotFlushed) return 3;
    return outcome.Succeeded() ? 0 : 1;
}
