// kelto-cli --scan and --scan --extract.
//
// The listing goes to standard output once the file has been read; a scan that a signal stops
// (within a second, a long decode too) lists the pieces confirmed so far and ends by that signal,
// as a copy does. A scan that finds nothing lists nothing; when standard error is a terminal,
// it says so there. --extract opens its folder once, refuses one that another user could empty
// or fill, and checks every output name in it before it writes any: an existing file is never
// replaced, the run stops first. Each piece is created exclusively in the open folder, never by
// its path.
#include "Scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ConsoleMessages.h"
#include "Extract.h"
#include "Files.h"
#include "Gaps.h"
#include "PieceScanner.h"
#include "ProgressLine.h"
#include "Resource.h"
#include "StopSignals.h"

namespace {

// "001-4096.gzip": the piece's number among those written, its start and its type.
std::string OutputName(std::size_t number, const Piece& piece) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%03zu-%lld.", number, static_cast<long long>(piece.start));
    return prefix + piece.type;
}

// The folder as the user named it, without trailing slashes, so that the last step of its path
// is the folder's own name (a symbolic link is then seen as one); "/" stays "/".
std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// Prints why the pieces cannot go into `folder`; the run writes nothing.
void RefuseFolder(ProgressLine& progress, const std::string& folder, const char* why) {
    progress.Clear();
    std::fprintf(stderr, "kelto-cli: %s: %s: nothing was written\n", folder.c_str(), why);
}

// Opens the folder the pieces go into, made with mode 0700 where it does not exist. The pieces
// are created in the open folder, so its name cannot be turned elsewhere meanwhile; and only a
// folder that no other user can empty or fill is taken: a folder itself (not a symbolic link to
// one), owned by the effective user or by root, and sticky where its group or others may write
// it (as /tmp is), so that nobody else can remove or replace a piece. Returns the descriptor, or
// -1 once it has printed why not.
int OpenPiecesFolder(const std::string& folder, ProgressLine& progress) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = open(folder.c_str(), kFlags);
    if (descriptor < 0 && errno == ENOENT) {
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            RefuseFolder(progress, folder, std::strerror(error));
            return -1;
        }
        descriptor = open(folder.c_str(), kFlags);
    }
    if (descriptor < 0) {
        const int error = errno;
        struct stat named;
        if (error == ENOTDIR && lstat(folder.c_str(), &named) == 0 && S_ISLNK(named.st_mode)) {
            RefuseFolder(progress, folder, "a symbolic link (pieces go only into a folder itself)");
        } else {
            RefuseFolder(progress, folder, std::strerror(error));
        }
        return -1;
    }
    struct stat info;
    const char* refusal = nullptr;
    if (fstat(descriptor, &info) != 0) {
        refusal = std::strerror(errno);
    } else if (info.st_uid != geteuid() && info.st_uid != 0) {
        refusal = "another user's folder (pieces go only into a folder of your own)";
    } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
        refusal = "other users may write in it and it is not sticky (they could remove or replace the pieces)";
    }
    if (refusal != nullptr) {
        close(descriptor);
        RefuseFolder(progress, folder, refusal);
        return -1;
    }
    return descriptor;
}

// 0 when nothing in the open folder has the name `name`, else why not: EEXIST, or the error
// that asking about it gave.
int NameTakenError(int folder, const std::string& name) {
    struct stat info;
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// Removes the piece `name` that a failure left without a byte, while the name in the open
// folder is still that file.
void RemoveEmptyPiece(int folder, const std::string& name, HANDLE piece) {
    struct stat opened;
    struct stat named;
    if (fstat(piece, &opened) != 0 || opened.st_size != 0) return;
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) unlinkat(folder, name.c_str(), 0);
}

// Copies the outermost pieces into `folder`, each made with `permissions` (the input's read
// and write bits) less the umask. Returns the exit status.
int ExtractPieces(const std::string& file, unsigned permissions, const std::string& folderNamed,
                  const std::vector<Piece>& pieces, ProgressLine& progress) {
    const std::vector<Piece> outermost = OutermostPieces(pieces);
    if (outermost.empty()) return 0;
    const std::string folder = WithoutTrailingSlashes(folderNamed);
    const int folderDescriptor = OpenPiecesFolder(folder, progress);
    if (folderDescriptor < 0) return 1;
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> names;
    for (std::size_t i = 0; i < outermost.size(); ++i) {
        names.push_back(OutputName(i + 1, outermost[i]));
        if (const int error = NameTakenError(folderDescriptor, names.back())) {
            const std::string path = prefix + names.back();
            progress.Clear();
            if (error == EEXIST) {
                std::fprintf(stderr, "kelto-cli: %s exists: nothing was written (a piece is never written over a file)\n",
                             path.c_str());
            } else {
                std::fprintf(stderr, "kelto-cli: %s: %s: nothing was written\n", path.c_str(), std::strerror(error));
            }
            close(folderDescriptor);
            return 1;
        }
    }
    int status = 0;
    for (std::size_t i = 0; i < outermost.size() && status == 0; ++i) {
        const std::string path = prefix + names[i];
        // The checks that the copy leaves out for a stream and that a piece needs: room for it,
        // then a file of its own.
        if (!HasEnoughFreeSpace(folder, static_cast<ULONGLONG>(outermost[i].length))) {
            const ExtractMessage refused{IDS_NO_SPACE_ON_TARGET, {}, MessageKind::RefusedEntry};
            PrintExtractMessages({refused}, file, path, SuccessMessages::LeftOut, progress);
            status = 1;
            break;
        }
        const HANDLE piece = CreateNewFileIn(folderDescriptor, names[i].c_str(), 0, permissions);
        if (piece == INVALID_HANDLE_VALUE) {
            const ExtractMessage failed{IDS_OPEN_OUTPUT_FAILED, {}, MessageKind::Failure, errno, ExtractFile::Output};
            PrintExtractMessages({failed}, file, path, SuccessMessages::LeftOut, progress);
            status = 1;
            break;
        }
        RangeRequest request;
        request.m_strInputFile = file;
        request.m_strOutputFile = path;
        request.m_strStart = std::to_string(outermost[i].start);
        request.m_strEnd = std::to_string(outermost[i].length);
        request.m_nEndKind = kEndOffset;
        // The new file takes the range from its start, as a stream that nothing else can reach.
        OutputTarget target;
        target.stream = piece;
        const ExtractOutcome outcome = ExtractRange(request, target, progress);
        // The scan prints its own line for each piece written.
        PrintExtractMessages(outcome.messages, file, path, SuccessMessages::LeftOut, progress);
        if (!outcome.Succeeded()) {
            if (outcome.result == ExtractResult::Failed) RemoveEmptyPiece(folderDescriptor, names[i], piece);
            status = 1;
        } else {
            progress.Clear();
            std::fprintf(stderr, "kelto-cli: wrote %s (%lld bytes)\n", path.c_str(),
                         static_cast<long long>(outermost[i].length));
        }
        CloseHandle(piece);
        if (StopSignalScope::Caught() != 0) break;
    }
    close(folderDescriptor);
    return status;
}

// A piece's listed line. Its description may hold names taken from the file (an ar member's,
// a gzip's original name, a volume's): every control character, TAB and DEL is printed as \t,
// \n, \r or \xHH and a backslash as \\, so that a piece stays one line of four fields. Then
// how its reader found its end.
std::string ListedLine(const Piece& piece) {
    std::string line = std::to_string(piece.start) + "\t" + std::to_string(piece.length) + "\t" + piece.type + "\t";
    for (const char c : piece.description) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            line += "\\\\";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line += escaped;
        } else {
            line += c;
        }
    }
    switch (piece.end) {
        case PieceEnd::Header: line += " (length from header)"; break;
        case PieceEnd::EndMarker: line += " (through end marker)"; break;
        case PieceEnd::Decoded: line += " (decoded to end)"; break;
        case PieceEnd::LastRecord: line += " (through last record)"; break;
        case PieceEnd::Unsaid: break;
    }
    return line + "\n";
}

void PrintPieces(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) std::fputs(ListedLine(piece).c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int RunScanCommand(const std::vector<std::string>& operands, const std::string& extractFolder, bool forceProgress,
                   bool gaps) {
    if (operands.size() != 1) {
        std::fprintf(stderr, "kelto-cli: --scan expects one FILE\nTry 'kelto-cli --help' for more information.\n");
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
    const unsigned permissions = GetReadWritePermissions(handle);
    GapsOutcome gapsFound;
    LONGLONG size = 0;
    if (gaps && !outcome.stopped && outcome.error == 0 && GetFileSizeEx(handle, &size)) {
        gapsFound = FindGaps(handle, size, outcome.pieces, [] { return StopSignalScope::Caught() == 0; });
    }
    CloseHandle(handle);
    if (gapsFound.stopped) {
        progress.Clear();
        PrintPieces(outcome.pieces);
        stopSignals.RaiseCaught();
        return 1;
    }
    if (gapsFound.error != 0) {
        progress.Clear();
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(gapsFound.error));
        return 1;
    }
    if (outcome.stopped) {
        progress.Clear();
        PrintPieces(outcome.pieces);
        stopSignals.RaiseCaught();
        return 1;
    }
    if (outcome.error != 0) {
        progress.Clear();
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(outcome.error));
        return 1;
    }
    progress.Clear();
    PrintPieces(gaps ? WithGaps(outcome.pieces, gapsFound.gaps) : outcome.pieces);
    if (outcome.givenUp > 0) {
        std::fprintf(stderr, "kelto-cli: %lld candidates given up: their walks ran into bytes that many candidates of "
                             "their format had walked, or spent their budget\n", static_cast<long long>(outcome.givenUp));
    }
    // A person at a terminal is told that the empty listing is the answer; a script reads the
    // empty standard output, and nothing more is said.
    if (outcome.pieces.empty() && isatty(STDERR_FILENO) == 1) {
        PrintExtractMessages({ExtractMessage{IDS_SCAN_FOUND_NOTHING, {file}, MessageKind::Warning}}, file, "",
                             SuccessMessages::ToStandardOutput, progress);
    }
    int status = 0;
    if (!extractFolder.empty()) status = ExtractPieces(file, permissions, extractFolder, outcome.pieces, progress);
    progress.Clear();
    stopSignals.RaiseCaught();
    return status;
}
