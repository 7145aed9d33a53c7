// Files, folders and free space: the file operations the program calls, on POSIX.
//
// A file opened with share mode 0 is locked exclusively (flock) before anything in it is
// truncated, and the process also remembers which files it holds that way, so a second open of
// the same file under any name (hard or symbolic link included) fails without touching it.
#pragma once

#include <string>

#include "Win32Types.h"

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;

constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

// Opens or creates a file. Directories, FIFOs and sockets are refused (nothing blocks on them).
// CREATE_ALWAYS creates the file with mode 0666 less the umask and empties a regular file only
// after the share lock is held. Returns INVALID_HANDLE_VALUE on failure, with errno set.
HANDLE CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                   void* securityAttributes, DWORD creationDisposition, DWORD flagsAndAttributes,
                   HANDLE templateFile);

// Creates `fileName` as a new regular file, open for reading and writing, with the permission
// bits `permissions` less the umask. The name must be free: a file or a symbolic link there
// fails with EEXIST, and nothing is followed or emptied. Share mode 0 locks the file as
// CreateFileA does; the observer of the file layer is told, as for CREATE_NEW.
// INVALID_HANDLE_VALUE on failure, with errno set.
HANDLE CreateNewFile(const char* fileName, DWORD shareMode, unsigned permissions);
// The same, for `name` in the open folder `folder`: the file lands in that folder whatever its
// path names by now.
HANDLE CreateNewFileIn(HANDLE folder, const char* name, DWORD shareMode, unsigned permissions);

// The read and write permission bits of the open file (its mode & 0666): those a file made from
// it gets, less the umask, as cp gives them. 0600 when the file cannot be asked.
unsigned GetReadWritePermissions(HANDLE file);

// True when a user other than the effective one could take what the open file holds: another
// user owns it, or its group or others may write it. True also when the file cannot be asked.
bool OtherUsersMayTakeFrom(HANDLE file);

// Reads up to `bytesToRead` bytes, retrying interrupted and partial reads; fewer bytes are read
// only at the end of the file. `*bytesRead` is the count actually read, also on failure.
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);

BOOL SetFilePointerEx(HANDLE file, LONGLONG distanceToMove, LONGLONG* newFilePointer,
                      DWORD moveMethod);
// The size of a regular file, or of a block device.
BOOL GetFileSizeEx(HANDLE file, LONGLONG* fileSize);
BOOL CloseHandle(HANDLE handle);

// What a path names, as stat sees it through symbolic links: nothing (or nothing that can be
// asked about), a regular file of `size` bytes, a character or block device, or something else
// (a folder, a FIFO, a socket).
struct PathStatus {
    enum class Kind { Missing, RegularFile, Device, Other };
    Kind kind = Kind::Missing;
    LONGLONG size = 0;  // of a regular file; 0 otherwise
    ULONGLONG device = 0;  // the file's identity: its file system and inode
    ULONGLONG inode = 0;
    LONGLONG modifiedNs = 0;  // the last modification, in nanoseconds since 1970
    // A user other than the effective one could take what it holds, as OtherUsersMayTakeFrom
    // tells of an open file: another user owns it, or its group or others may write it.
    bool othersMayTake = false;

    // Two paths that both name something, and the same file: one file under two names (a
    // relative and a full path, a hard or a symbolic link).
    bool IsSameFileAs(const PathStatus& other) const {
        return kind != Kind::Missing && other.kind != Kind::Missing && device == other.device &&
               inode == other.inode;
    }
    // The same file, with the same size and modification time.
    bool IsUnchangedFrom(const PathStatus& other) const {
        return IsSameFileAs(other) && size == other.size && modifiedNs == other.modifiedNs;
    }
};
PathStatus GetPathStatus(const char* path);

// "tmpfs" or "ramfs" when `path` lies on a file system kept in memory, whose files a power loss
// or a restart takes away; empty for any other file system, and when it cannot be asked. A path
// that does not exist yet is asked of the nearest folder of it that exists.
std::string MemoryFileSystemName(const std::string& path);

// Deletes `path` only while it is still the open regular file `file` (lstat of the path gives
// the descriptor's device and inode): a file another program put under that name meanwhile, or
// a symbolic link, is never removed. FALSE when nothing was deleted.
BOOL DeleteFileIfStillOpenAs(const char* path, HANDLE file);

// The current directory, without a trailing '/'. Returns its length, or the buffer length
// needed (terminator included) when it does not fit, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferLength, char* buffer);

// Free bytes that the calling user may use on the file system that holds `directoryName`
// (the current directory when it is empty or null). Any of the outputs may be null.
BOOL GetDiskFreeSpaceExA(const char* directoryName, ULONGLONG* freeBytesAvailableToCaller,
                         ULONGLONG* totalNumberOfBytes, ULONGLONG* totalNumberOfFreeBytes);
