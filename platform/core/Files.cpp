// POSIX implementation of the file, folder and free-space operations.
#include "Files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "FileRanges.h"
#include "Paths.h"

namespace {

// Files this process holds with share mode 0, by device and inode, so a second open of one
// of them in this process fails even where the file system offers no flock.
class ExclusiveFiles {
public:
    // Compares device and inode, since the map is keyed by handle and the same file reached
    // through another descriptor has another key. The search and the insertion share one lock, so
    // two threads cannot both claim one file. On false nothing is recorded and the descriptor is
    // still the caller's to close.
    bool Claim(HANDLE handle, dev_t device, ino_t inode) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_byHandle) {
            if (entry.second.first == device && entry.second.second == inode) return false;
        }
        m_byHandle[handle] = {device, inode};
        return true;
    }

    // Erasing a handle that was never claimed does nothing, so CloseHandle can call this for every
    // handle without knowing its share mode.
    void Release(HANDLE handle) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_byHandle.erase(handle);
    }

private:
    std::mutex m_mutex;
    std::map<HANDLE, std::pair<dev_t, ino_t>> m_byHandle;
};

ExclusiveFiles& TheExclusiveFiles() {
    static ExclusiveFiles files;
    return files;
}

// Takes the error by value and sets errno only after close, which may itself change errno. An fd
// of -1 means there is nothing to close.
HANDLE FailOpen(int fd, int error) {
    if (fd >= 0) close(fd);
    errno = error;
    return INVALID_HANDLE_VALUE;
}

// Refuses what an opened name must not be (a folder, a FIFO, a socket), takes the share lock
// of share mode 0 and only then empties the file where asked. A new file is told to the
// observer of the file layer (FileRanges.h).
HANDLE FinishOpen(int fd, DWORD shareMode, bool truncate, bool created) {
    struct stat info;
    // Asks the descriptor, not the path, so the checks below hold for the file actually opened
    // even if its name is replaced meanwhile.
    if (fstat(fd, &info) != 0) return FailOpen(fd, errno);
    if (S_ISDIR(info.st_mode)) return FailOpen(fd, EISDIR);
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return FailOpen(fd, EINVAL);
    // CreateFileA sets O_NONBLOCK only to get through the open; later reads and writes must block
    // as usual, so it is cleared here.
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) return FailOpen(fd, errno);

    bool claimed = false;
    if (shareMode == 0) {
        // Only EWOULDBLOCK, a lock held elsewhere, refuses the open. Any other flock error lets it
        // go on, and then the claim below is what keeps this process from opening the file twice.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return FailOpen(fd, EBUSY);
        if (!TheExclusiveFiles().Claim(fd, info.st_dev, info.st_ino)) return FailOpen(fd, EBUSY);
        claimed = true;
    }
    // Runs after the lock and the claim, so a file in use elsewhere keeps its content when share
    // mode 0 is refused. Devices and files that are already empty are left alone.
    if (truncate && S_ISREG(info.st_mode) && info.st_size != 0 && ftruncate(fd, 0) != 0) {
        const int error = errno;
        // The claim goes before FailOpen closes the descriptor: once closed, its number can be
        // handed to another thread's open, whose own claim this would erase.
        if (claimed) TheExclusiveFiles().Release(fd);
        return FailOpen(fd, error);
    }
    if (created) TellFileCreated(fd);
    return fd;
}

HANDLE CreateNewFileAt(int folder, const char* name, DWORD shareMode, unsigned permissions) {
    if (name == nullptr || *name == '\0') return FailOpen(-1, ENOENT);
    // O_EXCL makes the call fail if the name exists, so no FIFO can be met here and O_NONBLOCK is
    // not needed. The mask drops the set-user-ID, set-group-ID and sticky bits; permissions 0666
    // under a umask of 022 give 0644.
    const int fd = openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                          static_cast<mode_t>(permissions & 0777));
    if (fd < 0) return INVALID_HANDLE_VALUE;
    return FinishOpen(fd, shareMode, false, true);
}

}  // namespace

HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* /*securityAttributes*/, DWORD creationDisposition,
                   DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    if (fileName == nullptr || *fileName == '\0') return FailOpen(-1, ENOENT);

    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const bool wantsRead = (desiredAccess & GENERIC_READ) != 0;
    const bool wantsWrite = (desiredAccess & GENERIC_WRITE) != 0;
    if (wantsWrite) {
        flags |= wantsRead ? O_RDWR : O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    // Kept apart from the open flags because O_TRUNC would empty the file during open, before
    // FinishOpen has the lock.
    bool truncate = false;
    switch (creationDisposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT; truncate = true; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: truncate = true; break;
        default: return FailOpen(-1, EINVAL);
    }

    // O_NONBLOCK keeps a FIFO from blocking the open; such files are refused right after.
    const int fd = open(fileName, flags, 0666);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    // O_EXCL: the file is new.
    return FinishOpen(fd, shareMode, truncate, creationDisposition == CREATE_NEW);
}

HANDLE CreateNewFile(const char* fileName, DWORD shareMode, unsigned permissions) {
    return CreateNewFileAt(AT_FDCWD, fileName, shareMode, permissions);
}

// As openat does, a relative `name` is resolved against `folder`, while an absolute one ignores
// it.
HANDLE CreateNewFileIn(HANDLE folder, const char* name, DWORD shareMode, unsigned permissions) {
    return CreateNewFileAt(folder, name, shareMode, permissions);
}

unsigned GetReadWritePermissions(HANDLE file) {
    struct stat info;
    if (fstat(file, &info) != 0) return 0600;
    // Drops the execute bits too: mode 0755 gives 0644.
    return static_cast<unsigned>(info.st_mode) & 0666u;
}

namespace {

bool OtherUsersMayTake(const struct stat& info) {
    // For the user's own file, mode 0664 gives true through the group's write bit, and 0644 gives
    // false. Read permission for others does not count.
    return info.st_uid != geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

bool OtherUsersMayTakeFrom(HANDLE file) {
    struct stat info;
    if (fstat(file, &info) != 0) return true;
    return OtherUsersMayTake(info);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void*) {
    char* target = static_cast<char*>(buffer);
    DWORD done = 0;
    BOOL ok = TRUE;
    while (done < bytesToRead) {
        // Continues behind what has arrived: a request for 10 bytes may take a read of 4 and then
        // one of 6. The file position moves along, also when a later read fails.
        const ssize_t count = read(file, target + done, bytesToRead - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            ok = FALSE;
            break;
        }
        if (count == 0) break;  // end of file
        done += static_cast<DWORD>(count);
    }
    if (bytesRead != nullptr) *bytesRead = done;
    return ok;
}

BOOL SetFilePointerEx(HANDLE file, LONGLONG distanceToMove, LONGLONG* newFilePointer,
                      DWORD moveMethod) {
    int whence = SEEK_SET;
    switch (moveMethod) {
        case FILE_BEGIN: whence = SEEK_SET; break;
        case FILE_CURRENT: whence = SEEK_CUR; break;
        case FILE_END: whence = SEEK_END; break;
        default: errno = EINVAL; return FALSE;
    }
    // A position beyond the end is accepted for a regular file; one before the start fails, and
    // `*newFilePointer` is then left as it was.
    const off_t position = lseek(file, static_cast<off_t>(distanceToMove), whence);
    if (position < 0) return FALSE;
    if (newFilePointer != nullptr) *newFilePointer = position;
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LONGLONG* fileSize) {
    struct stat info;
    if (fstat(file, &info) != 0) return FALSE;
    // fstat gives no usable size for a block device, so the kernel is asked for its length in
    // bytes.
    if (S_ISBLK(info.st_mode)) {
        std::uint64_t bytes = 0;
        if (ioctl(file, BLKGETSIZE64, &bytes) != 0) return FALSE;
        *fileSize = static_cast<LONGLONG>(bytes);
        return TRUE;
    }
    *fileSize = info.st_size;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    if (handle < 0) {
        errno = EBADF;
        return FALSE;
    }
    // Released before close, because the descriptor number may be reused at once by another
    // thread, and a late release would drop that thread's claim.
    TheExclusiveFiles().Release(handle);
    return close(handle) == 0 ? TRUE : FALSE;
}

std::string MemoryFileSystemName(const std::string& path) {
    const std::string place = PathGetLandingPlace(path);
    struct statfs info;
    if (statfs(place.empty() ? "." : place.c_str(), &info) != 0) return std::string();
    if (info.f_type == TMPFS_MAGIC) return "tmpfs";
    if (info.f_type == RAMFS_MAGIC) return "ramfs";
    return std::string();
}

PathStatus GetPathStatus(const char* path) {
    PathStatus status;
    struct stat info;
    // The early return leaves the defaults, so a null path and any stat failure both read as
    // Missing.
    if (path == nullptr || stat(path, &info) != 0) return status;
    if (S_ISREG(info.st_mode)) {
        status.kind = PathStatus::Kind::RegularFile;
        status.size = static_cast<LONGLONG>(info.st_size);
    } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        status.kind = PathStatus::Kind::Device;
    } else {
        status.kind = PathStatus::Kind::Other;
    }
    status.device = static_cast<ULONGLONG>(info.st_dev);
    status.inode = static_cast<ULONGLONG>(info.st_ino);
    // Widened before multiplying; 2 seconds and 5 nanoseconds give 2000000005.
    status.modifiedNs = static_cast<LONGLONG>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    status.othersMayTake = OtherUsersMayTake(info);
    return status;
}

BOOL DeleteFileIfStillOpenAs(const char* path, HANDLE file) {
    struct stat open;
    struct stat named;
    if (fstat(file, &open) != 0 || lstat(path, &named) != 0) return FALSE;
    // Inode numbers are unique only within one file system, hence both comparisons. While `file`
    // is open its inode cannot be reused for a new file, so a match means the same file.
    if (!S_ISREG(named.st_mode) || named.st_dev != open.st_dev || named.st_ino != open.st_ino) return FALSE;
    return unlink(path) == 0 ? TRUE : FALSE;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer) {
    // With a null buffer, glibc allocates one of the needed size, which is freed below.
    char* directory = getcwd(nullptr, 0);
    if (directory == nullptr) return 0;
    const std::size_t length = std::strlen(directory);
    DWORD result = 0;
    // For "/tmp", a buffer of 5 is filled and 4 is returned; a buffer of 4 stays untouched and 5
    // is returned. A result below `bufferLength` therefore means success, unless it is 0.
    if (length + 1 <= bufferLength) {
        std::memcpy(buffer, directory, length + 1);
        result = static_cast<DWORD>(length);
    } else {
        result = static_cast<DWORD>(length + 1);
    }
    std::free(directory);
    return result;
}

BOOL GetDiskFreeSpaceExA(const char* directoryName, ULONGLONG* freeBytesAvailableToCaller,
                         ULONGLONG* totalNumberOfBytes, ULONGLONG* totalNumberOfFreeBytes) {
    const char* directory = (directoryName == nullptr || *directoryName == '\0') ? "." : directoryName;
    struct statvfs info;
    if (statvfs(directory, &info) != 0) return FALSE;
    // statvfs counts blocks in units of f_frsize, not f_bsize: 1000 blocks of 4096 are 4096000
    // bytes. f_bavail leaves out blocks reserved for privileged users, which f_bfree includes.
    const ULONGLONG unit = info.f_frsize;
    if (freeBytesAvailableToCaller != nullptr) *freeBytesAvailableToCaller = info.f_bavail * unit;
    if (totalNumberOfBytes != nullptr) *totalNumberOfBytes = info.f_blocks * unit;
    if (totalNumberOfFreeBytes != nullptr) *totalNumberOfFreeBytes = info.f_bfree * unit;
    return TRUE;
}
