// Byte ranges of open files on Linux: kernel-side copies, reads and writes at an offset,
// flushes, block reservation, collapsing a range, and truncation. Range extraction builds its
// Copy and Cut on these.
//
// Every operation here first asks the fault seam (SetFileFaultHook), so that tests can make a
// chosen call fail with a chosen error, at a chosen point of a move, on real files. After it ran,
// each one that changes a file, or flushes one, is told to the observer (SetFileEventHook) with
// what it did, so that tests can replay the writes of a command and the order of its flushes.
#pragma once

#include <functional>

#include "Win32Types.h"

// The operations that pass the fault seam.
enum class FileStep {
    CopyRange,    // copy_file_range
    Read,         // pread
    Write,        // pwrite
    FlushData,    // fdatasync of a file
    FlushFolder,  // fsync of a folder
    Reserve,      // fallocate (with FALLOC_FL_UNSHARE_RANGE where the file system has it)
    Collapse,     // fallocate(FALLOC_FL_COLLAPSE_RANGE)
    InsertRange,  // fallocate(FALLOC_FL_INSERT_RANGE)
    Truncate,     // ftruncate
    Create,       // a new file was made (told to the observer only, see TellFileCreated)
};

// Called before each operation with the file, its offset and byte count (for CopyRange the
// destination). Returning an error number makes the operation fail with it, without doing
// anything; 0 lets it run. Null (the default) lets every operation run.
using FileFaultHook = std::function<int(FileStep step, HANDLE file, LONGLONG offset, LONGLONG count)>;

// Installs the hook; returns the previous one.
FileFaultHook SetFileFaultHook(FileFaultHook hook);

// What an operation did, told after it ran (also when it failed, by the seam or the system).
struct FileEvent {
    FileStep step = FileStep::Write;
    HANDLE file = INVALID_HANDLE_VALUE;  // for CopyRange the destination
    LONGLONG offset = 0;                 // for Truncate the new size
    LONGLONG count = 0;                  // Write, CopyRange: the bytes written; Reserve, Collapse,
                                         // InsertRange: asked for
    const void* bytes = nullptr;         // Write: the bytes written, `count` of them; else null
    int error = 0;                       // 0 when it succeeded
};

// Called after each Write, CopyRange, FlushData, FlushFolder, Reserve, Collapse, InsertRange,
// Truncate and Create. A CopyRange's bytes are in the destination when it is called. Null (the default): no
// one is told.
using FileEventHook = std::function<void(const FileEvent& event)>;

// Installs the observer; returns the previous one.
FileEventHook SetFileEventHook(FileEventHook hook);

// Tells the observer that `file` was made by the command (Files.cpp, for a new file).
void TellFileCreated(HANDLE file);

// True when the open file is a regular file (not a device, pipe or socket).
bool IsRegularFile(HANDLE file);

// The file system's block size for the open file (the unit of FALLOC_FL_COLLAPSE_RANGE), or 0.
LONGLONG FileSystemBlockSize(HANDLE file);

// One copy_file_range call of up to `count` bytes from `source` at `sourceOffset` to
// `destination` at `destinationOffset`; file positions do not move. Returns the count copied
// (0 at the source's end), or -1 with errno set.
LONGLONG CopyFileRangeOnce(HANDLE source, LONGLONG sourceOffset, HANDLE destination,
                           LONGLONG destinationOffset, LONGLONG count);

// True when the open file is on ext2, ext3 or ext4, where copy_file_range copies every byte
// through the page cache: it neither shares blocks nor hands the copy to a server.
bool IsOnExtFileSystem(HANDLE file);

// True for the errors after which copy_file_range does not apply to these files at all and
// read/write has to do the copy (other file systems, devices, pipes, files opened for
// appending, old kernels).
bool CopyFileRangeDoesNotApply(int error);

// Reads up to `count` bytes at `offset`, retrying interrupted and partial reads. Returns the
// count read (fewer only at the file's end), or -1 with errno set.
LONGLONG ReadFileAt(HANDLE file, void* buffer, LONGLONG count, LONGLONG offset);

// Writes `count` bytes at `offset`. Returns the count written: all of them, or fewer with
// errno set when a write failed (the bytes before that point are written, none after it).
LONGLONG WriteFileAt(HANDLE file, const void* buffer, LONGLONG count, LONGLONG offset);

// fdatasync: the file's data (and the size needed to read it) reach the disk. A special file
// that cannot be flushed (EINVAL, such as /dev/null) counts as flushed.
bool FlushFileData(HANDLE file);

// Starts writing the dirty pages of [offset, offset + count) to the disk without waiting
// (sync_file_range), so that a later flush has less left to do. Only a hint: nothing fails.
void StartWriteback(HANDLE file, LONGLONG offset, LONGLONG count);

// fsync of the folder that holds `path`, so that a new name in it survives a power loss; a file
// system that cannot flush folders (EINVAL) counts as done.
bool FlushFolderOf(const char* path);

// Makes sure the blocks of [offset, offset + count) are the file's own and allocated, so that
// writing there cannot run out of space: FALLOC_FL_UNSHARE_RANGE where the file system offers
// it (blocks shared with another file get copies of their own), else a plain fallocate. The
// bytes and the size stay as they are. Holes larger than the free space give ENOSPC at once.
// Returns 0, or the error number (EOPNOTSUPP where the file system can reserve nothing).
int ReserveFileRange(HANDLE file, LONGLONG offset, LONGLONG count);

// FALLOC_FL_COLLAPSE_RANGE: removes [offset, offset + count) and moves what follows down.
// Returns 0, or the error number.
int CollapseFileRange(HANDLE file, LONGLONG offset, LONGLONG count);

// FALLOC_FL_INSERT_RANGE: opens a hole of `count` bytes at `offset`, moving what follows up; the
// file grows by `count`. Returns 0, or the error number. The fault seam may also let the call
// run and fail it afterwards: a hook that answers -error for InsertRange makes the call run and
// then report `error` (for -EIO: EIO), as a file system does that stops after it grew the size.
int InsertFileRange(HANDLE file, LONGLONG offset, LONGLONG count);

// True when the open file is on ext4 or xfs (by statfs' f_type), where FALLOC_FL_INSERT_RANGE
// is known to work on block-aligned ranges.
bool IsOnInsertRangeFileSystem(HANDLE file);

// The bytes of [offset, offset + count) that are holes (SEEK_HOLE), which a write must allocate.
LONGLONG HoleBytes(HANDLE file, LONGLONG offset, LONGLONG count);

// ftruncate to `size`.
bool TruncateFile(HANDLE file, LONGLONG size);
