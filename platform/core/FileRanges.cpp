// Linux implementation of the operations on byte ranges of open files, with the fault seam.
#include "FileRanges.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

namespace {

FileFaultHook& TheFaultHook() {
    static FileFaultHook hook;
    return hook;
}

// Asks the seam; a nonzero answer is the error the operation fails with.
bool Faulted(FileStep step, HANDLE file, LONGLONG offset, LONGLONG count) {
    const FileFaultHook& hook = TheFaultHook();
    if (!hook) return false;
    const int error = hook(step, file, offset, count);
    if (error == 0) return false;
    errno = error;
    return true;
}

FileEventHook& TheEventHook() {
    static FileEventHook hook;
    return hook;
}

// Tells the observer what an operation did; errno is kept for the caller.
void Tell(FileStep step, HANDLE file, LONGLONG offset, LONGLONG count, int error, const void* bytes = nullptr) {
    const FileEventHook& hook = TheEventHook();
    if (!hook) return;
    const int saved = errno;
    FileEvent event;
    event.step = step;
    event.file = file;
    event.offset = offset;
    event.count = count;
    event.bytes = bytes;
    event.error = error;
    hook(event);
    errno = saved;
}

// One system call moves at most this much; the kernel caps a transfer near 2 GiB anyway.
constexpr LONGLONG kLargestSystemTransfer = 1LL << 30;

}  // namespace

FileFaultHook SetFileFaultHook(FileFaultHook hook) {
    return std::exchange(TheFaultHook(), std::move(hook));
}

FileEventHook SetFileEventHook(FileEventHook hook) {
    return std::exchange(TheEventHook(), std::move(hook));
}

void TellFileCreated(HANDLE file) { Tell(FileStep::Create, file, 0, 0, 0); }

bool IsRegularFile(HANDLE file) {
    struct stat info;
    return fstat(file, &info) == 0 && S_ISREG(info.st_mode);
}

LONGLONG FileSystemBlockSize(HANDLE file) {
    struct statfs info;
    if (fstatfs(file, &info) != 0 || info.f_bsize <= 0) return 0;
    return static_cast<LONGLONG>(info.f_bsize);
}

bool IsOnExtFileSystem(HANDLE file) {
    constexpr unsigned long kExtMagic = 0xEF53UL;  // the same for ext2, ext3 and ext4
    struct statfs info;
    return fstatfs(file, &info) == 0 && (static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL) == kExtMagic;
}

LONGLONG CopyFileRangeOnce(HANDLE source, LONGLONG sourceOffset, HANDLE destination,
                           LONGLONG destinationOffset, LONGLONG count) {
    if (Faulted(FileStep::CopyRange, destination, destinationOffset, count)) {
        Tell(FileStep::CopyRange, destination, destinationOffset, 0, errno);
        return -1;
    }
    loff_t in = sourceOffset;
    loff_t out = destinationOffset;
    const std::size_t piece = static_cast<std::size_t>(count < kLargestSystemTransfer ? count : kLargestSystemTransfer);
    for (;;) {
        const ssize_t done = copy_file_range(source, &in, destination, &out, piece, 0);
        if (done >= 0) {
            Tell(FileStep::CopyRange, destination, destinationOffset, done, 0);
            return done;
        }
        if (errno != EINTR) {
            Tell(FileStep::CopyRange, destination, destinationOffset, 0, errno);
            return -1;
        }
    }
}

bool CopyFileRangeDoesNotApply(int error) {
    return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS ||
           error == ENOTSUP || error == EBADF || error == ESPIPE;
}

namespace {

// One loop for reads and writes at an offset: retries interrupted calls, continues partial ones,
// and falls back to the stream's own position for pipes and terminals (ESPIPE). `call` does one
// pread/pwrite (seekable) or read/write. Stops at a failure, or at 0 (the end of a read).
template <typename Call>
LONGLONG TransferAt(LONGLONG count, LONGLONG offset, bool& failed, Call call) {
    bool seekable = true;
    LONGLONG done = 0;
    failed = false;
    while (done < count) {
        const LONGLONG left = count - done;
        const std::size_t piece = static_cast<std::size_t>(left < kLargestSystemTransfer ? left : kLargestSystemTransfer);
        const ssize_t moved = call(done, piece, seekable ? offset + done : -1);
        if (moved < 0) {
            if (errno == EINTR) continue;
            if (errno == ESPIPE && seekable) {
                seekable = false;
                continue;
            }
            failed = true;
            break;
        }
        if (moved == 0) break;
        done += moved;
    }
    return done;
}

}  // namespace

LONGLONG ReadFileAt(HANDLE file, void* buffer, LONGLONG count, LONGLONG offset) {
    if (Faulted(FileStep::Read, file, offset, count)) return -1;
    char* target = static_cast<char*>(buffer);
    bool failed = false;
    const LONGLONG done = TransferAt(count, offset, failed, [&](LONGLONG at, std::size_t piece, LONGLONG position) {
        return position < 0 ? read(file, target + at, piece) : pread(file, target + at, piece, position);
    });
    return failed ? -1 : done;  // fewer than `count` only at the end of the file
}

LONGLONG WriteFileAt(HANDLE file, const void* buffer, LONGLONG count, LONGLONG offset) {
    if (Faulted(FileStep::Write, file, offset, count)) {
        Tell(FileStep::Write, file, offset, 0, errno, buffer);
        return 0;
    }
    const char* source = static_cast<const char*>(buffer);
    bool failed = false;
    const LONGLONG done = TransferAt(count, offset, failed, [&](LONGLONG at, std::size_t piece, LONGLONG position) {
        return position < 0 ? write(file, source + at, piece) : pwrite(file, source + at, piece, position);
    });
    if (!failed && done < count) errno = ENOSPC;  // a write that wrote nothing
    Tell(FileStep::Write, file, offset, done, done < count ? errno : 0, buffer);
    return done;
}

bool FlushFileData(HANDLE file) {
    const bool flushed = !Faulted(FileStep::FlushData, file, 0, 0) &&
                         // EINVAL: a special file (such as /dev/null) that keeps nothing to flush.
                         (fdatasync(file) == 0 || errno == EINVAL);
    Tell(FileStep::FlushData, file, 0, 0, flushed ? 0 : errno);
    return flushed;
}

void StartWriteback(HANDLE file, LONGLONG offset, LONGLONG count) {
    sync_file_range(file, offset, count, SYNC_FILE_RANGE_WRITE);
}

bool FlushFolderOf(const char* path) {
    std::string folder = path;
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
    } else {
        folder.erase(slash == 0 ? 1 : slash);
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = !Faulted(FileStep::FlushFolder, fd, 0, 0) && (fsync(fd) == 0 || errno == EINVAL);
    Tell(FileStep::FlushFolder, fd, 0, 0, flushed ? 0 : errno);
    const int error = errno;
    close(fd);
    errno = error;
    return flushed;
}

LONGLONG HoleBytes(HANDLE file, LONGLONG offset, LONGLONG count) {
    const LONGLONG end = offset + count;
    LONGLONG holes = 0;
    for (LONGLONG position = offset; position < end;) {
        const off_t hole = lseek(file, position, SEEK_HOLE);
        if (hole < 0 || hole >= end) break;
        const off_t data = lseek(file, hole, SEEK_DATA);
        const LONGLONG holeEnd = data < 0 || data > end ? end : data;
        holes += holeEnd - hole;
        position = holeEnd;
    }
    return holes;
}

namespace {

// The reservation itself; ReserveFileRange tells the observer its result.
int ReserveBlocks(HANDLE file, LONGLONG offset, LONGLONG count) {
    if (Faulted(FileStep::Reserve, file, offset, count)) return errno;
    // A file system fills up block by block and keeps what a failed fallocate got: the holes
    // are first compared with the free space, so that a reservation that cannot succeed does
    // not take the last free block of the disk.
    struct statvfs space;
    if (fstatvfs(file, &space) == 0 &&
        static_cast<unsigned long long>(HoleBytes(file, offset, count)) >
            static_cast<unsigned long long>(space.f_bavail) * space.f_frsize) {
        return ENOSPC;
    }
    if (fallocate(file, FALLOC_FL_UNSHARE_RANGE | FALLOC_FL_KEEP_SIZE, offset, count) == 0) return 0;
    if (errno != EOPNOTSUPP && errno != EINVAL) return errno;
    if (fallocate(file, FALLOC_FL_KEEP_SIZE, offset, count) == 0) return 0;
    return errno;
}

}  // namespace

int ReserveFileRange(HANDLE file, LONGLONG offset, LONGLONG count) {
    const int error = ReserveBlocks(file, offset, count);
    Tell(FileStep::Reserve, file, offset, count, error);
    return error;
}

int CollapseFileRange(HANDLE file, LONGLONG offset, LONGLONG count) {
    const int error = Faulted(FileStep::Collapse, file, offset, count)                 ? errno
                      : fallocate(file, FALLOC_FL_COLLAPSE_RANGE, offset, count) == 0 ? 0
                                                                                       : errno;
    Tell(FileStep::Collapse, file, offset, count, error);
    return error;
}

int InsertFileRange(HANDLE file, LONGLONG offset, LONGLONG count) {
    // The seam answers an error to fail the call before it runs, or minus one to let it run and
    // fail it after, as a file system that stops once it grew the size.
    const FileFaultHook& hook = TheFaultHook();
    const int planned = hook ? hook(FileStep::InsertRange, file, offset, count) : 0;
    int error = 0;
    if (planned > 0) {
        error = planned;
    } else {
        error = fallocate(file, FALLOC_FL_INSERT_RANGE, offset, count) == 0 ? 0 : errno;
        if (planned < 0) error = -planned;
    }
    Tell(FileStep::InsertRange, file, offset, count, error);
    errno = error;
    return error;
}

bool IsOnInsertRangeFileSystem(HANDLE file) {
    constexpr unsigned long kExtMagic = 0xEF53UL;
    constexpr unsigned long kXfsMagic = 0x58465342UL;
    struct statfs info;
    if (fstatfs(file, &info) != 0) return false;
    const unsigned long type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFUL;
    return type == kExtMagic || type == kXfsMagic;
}

bool TruncateFile(HANDLE file, LONGLONG size) {
    const bool done = !Faulted(FileStep::Truncate, file, size, 0) && ftruncate(file, size) == 0;
    Tell(FileStep::Truncate, file, size, 0, done ? 0 : errno);
    return done;
}
