// The memory source of the hex view's bytes, and reading any source in pieces.
#include "HexByteSource.h"

#include <algorithm>
#include <cstring>

namespace hexview {

// The new source reads through a pointer into the copied block and also owns that block, so the
// caller's bytes are not needed after the return.
std::unique_ptr<HexMemorySource> HexMemorySource::Copy(const BYTE* pData, HexPos nLength) {
    std::unique_ptr<BYTE[]> copy(new BYTE[static_cast<std::size_t>(nLength)]);
    if (nLength != 0) std::memcpy(copy.get(), pData, static_cast<std::size_t>(nLength));
    auto source = std::make_unique<HexMemorySource>(copy.get(), nLength);
    // Moving the unique_ptr hands over ownership but leaves the block at its address, so the
    // pointer given to the constructor stays valid.
    source->m_owned = std::move(copy);
    return source;
}

ReadResult HexMemorySource::Read(HexPos pos, BYTE* buffer, std::size_t count) {
    ReadResult result;
    // At or past the end nothing is copied and the count keeps its initial value; the subtraction
    // below relies on pos being inside.
    if (pos >= m_nLength) return result;
    const HexPos available = m_nLength - pos;
    // Narrowed only when smaller than count, so the cast loses nothing: 10 bytes, pos 8, count 4
    // gives 2.
    result.count = available < count ? static_cast<std::size_t>(available) : count;
    std::memcpy(buffer, m_pData + pos, result.count);
    return result;
}

std::unique_ptr<HexByteSource> HexMemorySource::OpenAnother() {
    // The second source borrows the same bytes without owning them, so they must outlive it.
    return std::make_unique<HexMemorySource>(m_pData, m_nLength);
}

PieceRead ReadInPieces(HexByteSource& source, HexPos pos, BYTE* buffer, std::size_t count,
                       const std::function<bool(std::size_t done)>& goOn) {
    PieceRead result;
    while (result.read.count < count) {
        // Asked before each piece, the first included, with the bytes done so far; a stop keeps
        // those already read.
        if (goOn && !goOn(result.read.count)) {
            result.stopped = true;
            break;
        }
        const std::size_t asked = std::min(kReadPiece, count - result.read.count);
        const ReadResult piece = source.Read(pos + result.read.count, buffer + result.read.count, asked);
        result.read.count += piece.count;
        result.read.status = piece.status;
        result.read.error = piece.error;
        // A short piece ends the loop, leaving its status and error as the result's.
        if (piece.count != asked) break;
    }
    return result;
}

}  // namespace hexview
