// Copying bytes between offsets of open files.
#include "ByteCopy.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "FileRanges.h"

namespace {

// A copy within one file goes through the kernel only when the source and destination of
// each call lie at least this far apart (copy_file_range refuses overlapping ranges); closer
// than that, pieces through the buffer are faster than many small calls.
constexpr LONGLONG kSmallestKernelDistance = 1LL << 20;

// With write-behind, the disk is asked to write each stretch of this size once it is copied.
constexpr LONGLONG kWriteBehindPiece = 8LL << 20;

class ReadWriteCopier {
public:
    // One piece of at most kCopyBufferSize bytes: read whole, then written.
    bool CopyPiece(HANDLE source, LONGLONG sourceOffset, HANDLE destination, LONGLONG destinationOffset,
                   LONGLONG count, CopyResult& result) {
        if (!m_buffer) m_buffer.reset(new (std::nothrow) char[kCopyBufferSize]);
        if (!m_buffer) {
            result.failed = CopySide::Memory;
            result.error = ENOMEM;
            return false;
        }
        const LONGLONG read = ReadFileAt(source, m_buffer.get(), count, sourceOffset);
        if (read != count) {
            result.failed = CopySide::Source;
            result.error = read < 0 ? errno : 0;
            return false;
        }
        const LONGLONG written = WriteFileAt(destination, m_buffer.get(), count, destinationOffset);
        result.done += written;
        if (written != count) {
            result.failed = CopySide::Destination;
            result.error = errno;
            return false;
        }
        return true;
    }

private:
    std::unique_ptr<char[]> m_buffer;
};

}  // namespace

CopyResult CopyBytes(HANDLE source, LONGLONG sourceOffset, HANDLE destination, LONGLONG destinationOffset,
                     LONGLONG count, bool writeBehind, const CopyPieceHook& afterPiece) {
    CopyResult result;
    ReadWriteCopier readWrite;
    LONGLONG kernelPiece = kKernelCopyPiece;
    bool kernelCopy = !writeBehind || !IsOnExtFileSystem(destination);
    if (source == destination) {
        const LONGLONG distance = sourceOffset > destinationOffset ? sourceOffset - destinationOffset
                                                                   : destinationOffset - sourceOffset;
        kernelPiece = std::min(kernelPiece, distance);
        kernelCopy = kernelCopy && distance >= kSmallestKernelDistance;
    }
    LONGLONG writtenBack = 0;
    while (result.done < count) {
        if (afterPiece && result.done > 0 && !afterPiece(result.done)) {
            result.stopped = true;
            return result;
        }
        if (writeBehind && result.done - writtenBack >= kWriteBehindPiece) {
            StartWriteback(destination, destinationOffset + writtenBack, result.done - writtenBack);
            writtenBack = result.done;
        }
        const LONGLONG from = sourceOffset + result.done;
        const LONGLONG to = destinationOffset + result.done;
        if (kernelCopy) {
            const LONGLONG piece = std::min(count - result.done, kernelPiece);
            const LONGLONG copied = CopyFileRangeOnce(source, from, destination, to, piece);
            if (copied > 0) {
                result.done += copied;
                continue;
            }
            if (copied < 0 && CopyFileRangeDoesNotApply(errno)) kernelCopy = false;
            // Otherwise (an error, or a source that ended early) read and write redo the piece
            // and tell which side failed; the kernel copy goes on after it.
            const LONGLONG redo = std::min(count - result.done, kCopyBufferSize);
            if (!readWrite.CopyPiece(source, from, destination, to, redo, result)) return result;
            continue;
        }
        const LONGLONG piece = std::min(count - result.done, kCopyBufferSize);
        if (!readWrite.CopyPiece(source, from, destination, to, piece, result)) return result;
    }
    return result;
}
