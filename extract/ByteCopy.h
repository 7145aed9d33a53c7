// Copying bytes between offsets of open files: in the kernel (copy_file_range) where it
// applies, else by read and write through one bounded buffer.
#pragma once

#include <functional>

#include "Win32Types.h"

// Which side of a copy failed.
enum class CopySide { None, Source, Destination, Memory };

struct CopyResult {
    LONGLONG done = 0;                 // bytes written at the destination, in order from its offset
    CopySide failed = CopySide::None;  // None: all `count` bytes were copied
    int error = 0;                     // errno of the failing call; 0 when the source ended early
    bool stopped = false;              // the piece hook asked to stop after `done` bytes

    bool Ok() const { return failed == CopySide::None && !stopped; }
};

// The read/write buffer's size, and the largest piece one copy_file_range call is asked for.
constexpr LONGLONG kCopyBufferSize = 1LL << 20;
constexpr LONGLONG kKernelCopyPiece = 64LL << 20;

// Copies `count` bytes from `source` at `sourceOffset` to `destination` at `destinationOffset`
// (file positions do not move). Where copy_file_range does not apply, read and write do the
// rest; a piece that it fails for any other reason is done again by read and write, so that a
// failure is always told as the source's (read) or the destination's (write). Bytes that were
// not read are never written: a source that ends early is a source failure with error 0.
//
// Within one file, the source and destination may overlap only when the destination lies
// below the source (a move down); each write then only covers bytes that were already read
// and, for the part the write reached, written at their new place first. So after a failure
// `done` says exactly how far the move got.
//
// With `writeBehind`, for a copy that will be flushed next, the disk starts writing each piece
// while the next one is copied. Where copy_file_range would copy every byte anyway (ext4),
// read and write do such a copy: the disk then starts on the first piece at once and the flush
// that follows finishes sooner (with copy_file_range, the Cut of 256 MiB from 1 GiB on ext4 took
// about 15% longer). Elsewhere copy_file_range may share the blocks or copy on the server, which
// beats any copy through memory.
//
// `afterPiece`, when given, is called with `done` after each piece (at most kKernelCopyPiece
// bytes); returning false stops the copy there, with `stopped` set.
using CopyPieceHook = std::function<bool(LONGLONG done)>;
CopyResult CopyBytes(HANDLE source, LONGLONG sourceOffset, HANDLE destination, LONGLONG destinationOffset,
                     LONGLONG count, bool writeBehind = false, const CopyPieceHook& afterPiece = {});
