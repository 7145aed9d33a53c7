// The Proceed command: copy a range of the input file into the output file, or cut it out.
#pragma once

#include "Messages.h"
#include "RangeRequest.h"
#include "Win32Types.h"

// Every copy goes through one buffer of this many bytes.
constexpr DWORD kCopyChunkSize = 65535;

// The file handles of one command. Whatever is still open when the holder ends is closed, in
// the order input, output, temporary.
struct FileHandles {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    HANDLE temporary = INVALID_HANDLE_VALUE;

    FileHandles() = default;
    FileHandles(const FileHandles&) = delete;
    FileHandles& operator=(const FileHandles&) = delete;
    ~FileHandles();

    // Closes one of the fields now and sets it back to INVALID_HANDLE_VALUE.
    static void Close(HANDLE& handle);
};

// The Proceed command: takes the dialog's values into `request`, validates them and carries
// the range out. Its outcome is the message box it shows.
void ExtractRange(IExtractDialog& dialog, RangeRequest& request);

// Carries out a validated range with the command's file handles and wait cursor.
void CopyOrCutRange(const ValidatedRange& range, IExtractDialog& dialog, FileHandles& handles,
                    WaitCursorScope& waitCursor);

// Copies `count` bytes (greater than 0) from the source's file position to the destination's
// in chunks of `chunkSize` bytes. A read that fails or comes back short shows 113, a failed write
// shows 116; then the outcome is false. Bytes that were not read are never written.
bool CopyBytes(HANDLE source, HANDLE destination, LONGLONG count, DWORD chunkSize);

// The largest count that one read or write of the in-memory tail move carries. Tails longer than
// this are read whole in several reads before anything is written back.
constexpr ULONGLONG kLargestTransfer = 0xFFFFFFFFULL;

// Moves the `tail` bytes that stand at the input's current file position down to `start`, through
// one buffer that holds them all: every byte is read before the first one is written. Returns
// false after showing its message. Used by CopyOrCutRange; `largestTransfer` can be made small
// so that tests see tails that need several reads.
bool MoveTailInMemory(FileHandles& handles, LONGLONG start, LONGLONG tail,
                      ULONGLONG largestTransfer = kLargestTransfer);
