// kelto-cli --scan and --scan --extract.
//
// The listing goes to standard output only once the whole file has been read, so a scan that a
// signal stops prints nothing and ends by that signal, as a copy does. --extract checks every
// output name before it writes any: an existing file is never replaced, the run stops first.
#include "Scan.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ConsoleMessages.h"
#include "Extract.h"
#include "Files.h"
#include "PieceScanner.h"
#include "ProgressLine.h"
#include "StopSignals.h"

namespace {

// "001-4096.gzip": the piece's number among those written, its start and its type.
std::string OutputName(std::size_t number, const Piece& piece) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%03zu-%lld.", number, static_cast<long long>(piece.start));
    return prefix + piece.type;
}

// 0 when nothing has the name `path` (and the folder may be created or written), else why not:
// EEXIST, or the error that asking about it gave.
int NameTakenError(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// Copies the outermost pieces into `folder`. Returns the exit status.
int ExtractPieces(const std::string& file, const std::string& folder, const std::vector<Piece>& pieces,
                  ProgressLine& progress) {
    const std::vector<Piece> outermost = OutermostPieces(pieces);
    if (outermost.empty()) return 0;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < outermost.size(); ++i) {
        paths.push_back(prefix + OutputName(i + 1, outermost[i]));
        if (const int error = NameTakenError(paths.back())) {
            progress.Clear();
            if (error == EEXIST) {
                std::fprintf(stderr, "kelto-cli: %s exists: nothing was written (a piece is never written over a file)\n",
                             paths.back().c_str());
            } else {
                std::fprintf(stderr, "kelto-cli: %s: %s: nothing was written\n", paths.back().c_str(), std::strerror(error));
            }
            return 1;
        }
    }
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        progress.Clear();
        std::fprintf(stderr, "kelto-cli: %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    int status = 0;
    for (std::size_t i = 0; i < outermost.size() && status == 0; ++i) {
        RangeRequest request;
        request.m_strInputFile = file;
        request.m_strOutputFile = paths[i];
        request.m_strStart = std::to_string(outermost[i].start);
        request.m_strEnd = std::to_string(outermost[i].length);
        request.m_nEndKind = kEndOffset;
        OutputTarget target;
        target.noClobber = true;
        const ExtractOutcome outcome = ExtractRange(request, target, progress);
        // The scan prints its own line for each piece written.
        PrintExtractMessages(outcome.messages, file, paths[i], SuccessMessages::LeftOut, progress);
        if (!outcome.Succeeded()) {
            status = 1;
        } else {
            progress.Clear();
            std::fprintf(stderr, "kelto-cli: wrote %s (%lld bytes)\n", paths[i].c_str(),
                         static_cast<long long>(outermost[i].length));
        }
        if (StopSignalScope::Caught() != 0) break;
    }
    return status;
}

}  // namespace

int RunScanCommand(const std::vector<std::string>& operands, const std::string& extractFolder, bool forceProgress) {
    if (operands.size() != 1) {
        std::fprintf(stderr, "kelto-cli: --scan expects one FILE\n");
        return 2;
    }
    const std::string& file = operands[0];
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (handle == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(errno));
        return 1;
    }
    StopSignalScope stopSignals;
    ProgressLine progress(stderr, ProgressLineWanted(forceProgress), [] { return StopSignalScope::Caught() != 0; });
    const ScanOutcome outcome = ScanFile(handle, [&progress](LONGLONG done, LONGLONG total) {
        ExtractProgressState state;
        state.done = done;
        state.total = total;
        progress.Update(state);
        return StopSignalScope::Caught() == 0;
    });
    CloseHandle(handle);
    if (outcome.stopped) {
        progress.Clear();
        stopSignals.RaiseCaught();
        return 1;
    }
    if (outcome.error != 0) {
        progress.Clear();
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(outcome.error));
        return 1;
    }
    progress.Clear();
    for (const Piece& piece : outcome.pieces) {
        std::printf("%lld\t%lld\t%s\t%s\n", static_cast<long long>(piece.start), static_cast<long long>(piece.length),
                    piece.type.c_str(), piece.description.c_str());
    }
    std::fflush(stdout);
    int status = 0;
    if (!extractFolder.empty()) status = ExtractPieces(file, extractFolder, outcome.pieces, progress);
    progress.Clear();
    stopSignals.RaiseCaught();
    return status;
}
