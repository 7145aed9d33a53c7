// The bounded reader of the recogniser, on the platform layer's positioned reads.
#include <cerrno>

#include "FileRanges.h"
#include "Piece.h"

// An offset outside the file and a failed read both give 0; only m_error tells them apart.
std::size_t PieceSource::Read(LONGLONG offset, void* buffer, std::size_t count) const {
    if (offset < 0 || offset >= m_size) return 0;
    // Subtracting avoids overflow in offset + count: at offset 90 of 100 bytes, a request for 20
    // becomes 10.
    if (static_cast<LONGLONG>(count) > m_size - offset) count = static_cast<std::size_t>(m_size - offset);
    const LONGLONG got = ReadFileAt(m_file, buffer, static_cast<LONGLONG>(count), offset);
    if (got < 0) {
        // Keeps the first failure; EIO replaces an errno of 0, which would read as no error.
        if (m_error == 0) m_error = errno != 0 ? errno : EIO;
        return 0;
    }
    return static_cast<std::size_t>(got);
}

// An empty range counts as zero, so an already aligned end passes; a range not fully readable
// gives false.
bool AllZero(const PieceSource& source, LONGLONG offset, LONGLONG count) {
    unsigned char buffer[4096];
    while (count > 0) {
        const std::size_t wanted = count < static_cast<LONGLONG>(sizeof buffer) ? static_cast<std::size_t>(count) : sizeof buffer;
        if (!source.ReadExactly(offset, buffer, wanted)) return false;
        for (std::size_t i = 0; i < wanted; ++i) {
            if (buffer[i] != 0) return false;
        }
        offset += static_cast<LONGLONG>(wanted);
        count -= static_cast<LONGLONG>(wanted);
    }
    return true;
}
