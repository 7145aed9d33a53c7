// kelto-cli --scan and --scan --extract.
//
// The listing goes to standard output as the scan confirms the pieces, in order, each held back
// until the scan has passed 32 KiB beyond its start (the farthest a signature lies inside its
// piece), so that the order is that of the whole list sorted; what kelto-cli holds does not grow
// with the number of pieces. Nesting is listed to a depth of 16, and a note on standard error
// says where pieces deeper than that were left out. A scan that a signal stops (within a second,
// a long decode too) has listed the pieces confirmed so far and ends by that signal, as a copy
// does; a reader of the listing that stops early (| head) ends it by SIGPIPE, as cat does. A
// scan that finds nothing lists nothing; when standard error is a terminal, it says so there.
//
// --extract writes nothing until the scan has counted the pieces it would write: more than
// 10,000 (or than --max-pieces N) are refused, with their count. It opens its folder once,
// refuses one that another user could empty or fill, and checks every output name in it before
// it writes any: an existing file is never replaced, the run stops first. Each piece is created
// exclusively in the open folder, never by its path. The first 10,000 pieces are kept from the
// scan; more than that (with --max-pieces) are written from a second scan, so that memory stays
// bounded.
#include "Scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "ConsoleMessages.h"
#include "Extract.h"
#include "Files.h"
#include "Gaps.h"
#include "Listing.h"
#include "PieceListing.h"
#include "PieceScanner.h"
#include "ProgressLine.h"
#include "Resource.h"
#include "StopSignals.h"

namespace {

// The pieces that --extract writes without --max-pieces, and that it keeps from the listing's
// scan; with more, a second scan writes them.
constexpr LONGLONG kMostPiecesUnasked = 10000;

// The pieces that a scan keeps for its picture: those of the first three depths (a disk image,
// its partitions, their file systems), 100,000 at most; more would not show apart.
constexpr int kPicturedDepths = 3;
constexpr std::size_t kMostPiecesKept = 100000;

// What a piece to write needs.
struct PieceToWrite {
    LONGLONG start = 0;
    LONGLONG length = 0;
    std::string type;
    bool operator==(const PieceToWrite& other) const {
        return start == other.start && length == other.length && type == other.type;
    }
};

PieceToWrite ToWrite(const Piece& piece) { return {piece.start, piece.length, piece.type}; }

// "001-4096.gzip": the piece's number among those written, its start and its type.
std::string OutputName(LONGLONG number, const PieceToWrite& piece) {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%03lld-%lld.", static_cast<long long>(number), static_cast<long long>(piece.start));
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

// Prints that the name `path` of a piece is taken (`error` EEXIST) or cannot be asked about:
// nothing is written.
void RefuseName(ProgressLine& progress, const std::string& path, int error) {
    progress.Clear();
    if (error == EEXIST) {
        std::fprintf(stderr, "kelto-cli: %s exists: nothing was written (a piece is never written over a file)\n",
                     path.c_str());
    } else {
        std::fprintf(stderr, "kelto-cli: %s: %s: nothing was written\n", path.c_str(), std::strerror(error));
    }
}

// The folder the pieces go into, open, and how the messages name it.
struct PiecesFolder {
    int descriptor = -1;
    std::string name;    // without trailing slashes
    std::string prefix;  // the name and one slash, before a piece's name
};

// Writes piece number `number` into the folder, made with `permissions` (the input's read and
// write bits) less the umask. Returns the exit status.
int WritePiece(const std::string& file, unsigned permissions, const PiecesFolder& folder, LONGLONG number,
               const PieceToWrite& piece, ProgressLine& progress) {
    const std::string name = OutputName(number, piece);
    const std::string path = folder.prefix + name;
    // The checks that the copy leaves out for a stream and that a piece needs: room for it,
    // then a file of its own.
    if (!HasEnoughFreeSpace(folder.name, static_cast<ULONGLONG>(piece.length))) {
        const ExtractMessage refused{IDS_NO_SPACE_ON_TARGET, {}, MessageKind::RefusedEntry};
        PrintExtractMessages({refused}, file, path, SuccessMessages::LeftOut, progress);
        return 1;
    }
    const HANDLE output = CreateNewFileIn(folder.descriptor, name.c_str(), 0, permissions);
    if (output == INVALID_HANDLE_VALUE) {
        const ExtractMessage failed{IDS_OPEN_OUTPUT_FAILED, {}, MessageKind::Failure, errno, ExtractFile::Output};
        PrintExtractMessages({failed}, file, path, SuccessMessages::LeftOut, progress);
        return 1;
    }
    RangeRequest request;
    request.m_strInputFile = file;
    request.m_strOutputFile = path;
    request.m_strStart = std::to_string(piece.start);
    request.m_strEnd = std::to_string(piece.length);
    request.m_nEndKind = kEndOffset;
    // The new file takes the range from its start, as a stream that nothing else can reach.
    OutputTarget target;
    target.stream = output;
    const ExtractOutcome outcome = ExtractRange(request, target, progress);
    // The scan prints its own line for each piece written.
    PrintExtractMessages(outcome.messages, file, path, SuccessMessages::LeftOut, progress);
    int status = 0;
    if (!outcome.Succeeded()) {
        if (outcome.result == ExtractResult::Failed) RemoveEmptyPiece(folder.descriptor, name, output);
        status = 1;
    } else {
        progress.Clear();
        std::fprintf(stderr, "kelto-cli: wrote %s (%lld bytes)\n", path.c_str(), static_cast<long long>(piece.length));
    }
    CloseHandle(output);
    return status;
}

// What the listing's scan learnt for --extract: how many pieces lie in no other, the first
// kMostPiecesUnasked of them, and the first name of a later one that is taken.
struct PiecesToExtract {
    LONGLONG count = 0;
    std::vector<PieceToWrite> kept;
    std::string takenPath;
    int takenError = 0;
};


// A scan that writes the pieces again: the listing's scan found more than it keeps. Gives the
// pieces that lie in no other to `write`, in order; stops the scan when `write` returns false.
// Returns the scan's outcome.
ScanOutcome ScanAgain(HANDLE handle, ProgressLine& progress, const std::function<bool(const Piece&)>& write) {
    bool writing = true;
    return ScanFileStreaming(
        handle,
        [&](const Piece& piece, int depth) {
            if (depth == 0 && writing) writing = write(piece);
        },
        [&](LONGLONG done, LONGLONG total) {
            ExtractProgressState state;
            state.done = done;
            state.total = total;
            progress.Update(state);
            return writing && StopSignalScope::Caught() == 0;
        });
}

// Writes the pieces that lie in no other into `folderNamed`. Returns the exit status.
int ExtractPieces(const std::string& file, HANDLE handle, unsigned permissions, const std::string& folderNamed,
                  const PiecesToExtract& found, ProgressLine& progress) {
    if (found.count == 0) return 0;
    PiecesFolder folder;
    folder.name = WithoutTrailingSlashes(folderNamed);
    folder.descriptor = OpenPiecesFolder(folder.name, progress);
    if (folder.descriptor < 0) return 1;
    folder.prefix = folder.name.back() == '/' ? folder.name : folder.name + "/";
    // Every name is checked before any piece is written: those kept here, then the first of the
    // later ones that the scan found taken.
    for (std::size_t i = 0; i < found.kept.size(); ++i) {
        const std::string name = OutputName(static_cast<LONGLONG>(i + 1), found.kept[i]);
        if (const int error = NameTakenError(folder.descriptor, name)) {
            RefuseName(progress, folder.prefix + name, error);
            close(folder.descriptor);
            return 1;
        }
    }
    if (found.takenError != 0) {
        RefuseName(progress, found.takenPath, found.takenError);
        close(folder.descriptor);
        return 1;
    }
    int status = 0;
    if (found.count <= static_cast<LONGLONG>(found.kept.size())) {
        for (std::size_t i = 0; i < found.kept.size() && status == 0; ++i) {
            status = WritePiece(file, permissions, folder, static_cast<LONGLONG>(i + 1), found.kept[i], progress);
            if (StopSignalScope::Caught() != 0) break;
        }
        close(folder.descriptor);
        return status;
    }
    // More than were kept: a second scan finds them again, in the same order, and each is
    // written as it comes. A file that changed meanwhile gives other pieces: the run stops.
    LONGLONG written = 0;
    bool changed = false;
    const ScanOutcome again = ScanAgain(handle, progress, [&](const Piece& piece) {
        const PieceToWrite next = ToWrite(piece);
        if (written >= found.count ||
            (written < static_cast<LONGLONG>(found.kept.size()) && !(found.kept[static_cast<std::size_t>(written)] == next))) {
            changed = true;
            return false;
        }
        ++written;
        status = WritePiece(file, permissions, folder, written, next, progress);
        return status == 0 && StopSignalScope::Caught() == 0;
    });
    close(folder.descriptor);
    if (status != 0 || StopSignalScope::Caught() != 0) return status;
    if (again.error != 0) {
        progress.Clear();
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(), std::strerror(again.error));
        return 1;
    }
    if (changed || written != found.count) {
        progress.Clear();
        std::fprintf(stderr, "kelto-cli: %s changed during the extraction: %lld of its %lld pieces were written\n",
                     file.c_str(), static_cast<long long>(written), static_cast<long long>(found.count));
        return 1;
    }
    return 0;
}

// The notes that follow the listing: the candidates given up, the pieces too deep to list, the
// members the scan could not keep track of.
void PrintScanNotes(const ScanOutcome& outcome) {
    if (outcome.givenUp > 0) {
        std::fprintf(stderr, "kelto-cli: %lld candidates given up: their walks ran into bytes that many candidates of "
                             "their format had walked, or spent their budget\n", static_cast<long long>(outcome.givenUp));
    }
    if (outcome.tooDeep > 0) {
        std::fprintf(stderr, "kelto-cli: %lld pieces inside %d others are not listed (nesting is listed to a depth "
                             "of %d), the first at %lld\n", static_cast<long long>(outcome.tooDeep), kMostNesting,
                     kMostNesting, static_cast<long long>(outcome.firstTooDeep));
    }
    if (outcome.membersForgotten > 0) {
        std::fprintf(stderr, "kelto-cli: %lld runs of members were more than the scan holds at once: a member among "
                             "them may be listed as a piece of its own\n",
                     static_cast<long long>(outcome.membersForgotten));
    }
}

}  // namespace

int RunScanCommand(const std::vector<std::string>& operands, const std::string& extractFolder, LONGLONG maxPieces,
                   bool forceProgress, bool gaps, std::vector<PicturedPiece>* pictured) {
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
    const bool extracting = !extractFolder.empty();
    const LONGLONG mostPieces = maxPieces >= 0 ? maxPieces : kMostPiecesUnasked;
    std::string folderPrefix = WithoutTrailingSlashes(extractFolder);
    if (extracting && folderPrefix.back() != '/') folderPrefix += '/';
    Listing listing(progress);
    PiecesToExtract toExtract;
    // With --gaps, the range before each piece that starts past every piece listed so far is a
    // gap: counted and listed before it, so that the listing stays in order as it streams.
    LONGLONG covered = 0, pieces = 0;
    GapsOutcome gapsFound;
    const auto listGap = [&](LONGLONG from, LONGLONG to) {
        if (!gaps || to <= from || gapsFound.stopped || gapsFound.error != 0) return;
        gapsFound = CountGaps(handle, {{from, to}}, [] { return StopSignalScope::Caught() == 0; });
        for (const Piece& gap : gapsFound.gaps) listing.Print(ListedLine(gap));
    };
    const ScanOutcome outcome = ScanFileStreaming(
        handle,
        [&](const Piece& piece, int depth) {
            listGap(covered, piece.start);
            covered = std::max(covered, piece.start + piece.length);
            ++pieces;
            listing.Print(ListedLine(piece));
            if (pictured && depth < kPicturedDepths && pictured->size() < kMostPiecesKept) {
                pictured->push_back({piece.start, piece.length, piece.type, depth});
            }
            if (!extracting || depth > 0) return;
            // The pieces to write: counted; the first kept; the names of later ones asked about
            // now (by path: the folder is opened after the scan), while they may all be written.
            if (++toExtract.count <= kMostPiecesUnasked) {
                toExtract.kept.push_back(ToWrite(piece));
            } else if (toExtract.count <= mostPieces && toExtract.takenError == 0) {
                const std::string path = folderPrefix + OutputName(toExtract.count, ToWrite(piece));
                struct stat info;
                if (fstatat(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
                    toExtract.takenError = EEXIST;
                } else if (errno != ENOENT && errno != ENOTDIR) {
                    toExtract.takenError = errno;
                }
                if (toExtract.takenError != 0) toExtract.takenPath = path;
            }
        },
        [&](LONGLONG done, LONGLONG total) {
            // What the scan has confirmed goes on its way meanwhile.
            listing.Flush();
            ExtractProgressState state;
            state.done = done;
            state.total = total;
            progress.Update(state);
            return StopSignalScope::Caught() == 0;
        });
    LONGLONG size = 0;
    if (!outcome.stopped && outcome.error == 0 && GetFileSizeEx(handle, &size)) listGap(covered, size);
    const unsigned permissions = GetReadWritePermissions(handle);
    progress.Clear();
    listing.Flush();
    PrintScanNotes(outcome);
    if (outcome.stopped || gapsFound.stopped) {
        CloseHandle(handle);
        stopSignals.RaiseCaught();
        return 1;
    }
    if (outcome.error != 0 || gapsFound.error != 0) {
        CloseHandle(handle);
        std::fprintf(stderr, "kelto-cli: %s: %s\n", file.c_str(),
                     std::strerror(outcome.error != 0 ? outcome.error : gapsFound.error));
        return 1;
    }
    // A person at a terminal is told that the empty listing is the answer; a script reads the
    // empty standard output, and nothing more is said.
    if (pieces == 0 && isatty(STDERR_FILENO) == 1) {
        PrintExtractMessages({ExtractMessage{IDS_SCAN_FOUND_NOTHING, {file}, MessageKind::Warning}}, file, "",
                             SuccessMessages::ToStandardOutput, progress);
    }
    int status = 0;
    if (extracting && toExtract.count > mostPieces) {
        if (maxPieces >= 0) {
            std::fprintf(stderr, "kelto-cli: %s holds %lld pieces to extract, more than --max-pieces %lld: nothing was "
                                 "written\n", file.c_str(), static_cast<long long>(toExtract.count),
                         static_cast<long long>(maxPieces));
        } else {
            std::fprintf(stderr, "kelto-cli: %s holds %lld pieces to extract, more than %lld: nothing was written "
                                 "(--max-pieces N extracts up to N)\n", file.c_str(),
                         static_cast<long long>(toExtract.count), static_cast<long long>(kMostPiecesUnasked));
        }
        status = 1;
    } else if (extracting) {
        status = ExtractPieces(file, handle, permissions, extractFolder, toExtract, progress);
    }
    CloseHandle(handle);
    progress.Clear();
    stopSignals.RaiseCaught();
    return status;
}
