// Android sparse image: a 28-byte little-endian file header (its magic number, version 1.0, the
// header sizes, the block size, the output's block count and the number of chunks), then the
// chunks. Each chunk's header gives its type and its total size, which must be what the type
// implies (raw data: its blocks; fill and CRC: one 32-bit word; don't care: nothing). The chunks
// are walked to the count the header gives, and their blocks must add up to the output's block
// count; the last chunk's end is the length.
#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kMagic = 0xed26ff3a;
constexpr LONGLONG kFileHeaderSize = 28, kChunkHeaderSize = 12;
constexpr unsigned kRaw = 0xcac1, kFill = 0xcac2, kDontCare = 0xcac3, kCrc = 0xcac4;

}  // namespace

std::optional<Piece> ReadAndroidSparse(const PieceSource& source, LONGLONG start) {
    unsigned char header[kFileHeaderSize];
    if (!source.ReadExactly(start, header, sizeof header) || Le32(header) != kMagic) return std::nullopt;
    if (Le16(header + 4) != 1 || Le16(header + 6) != 0 || Le16(header + 8) != kFileHeaderSize ||
        Le16(header + 10) != kChunkHeaderSize) {
        return std::nullopt;
    }
    const LONGLONG blockSize = Le32(header + 12), totalBlocks = Le32(header + 16), totalChunks = Le32(header + 20);
    if (blockSize == 0 || blockSize % 4 != 0 || totalChunks == 0) return std::nullopt;

    LONGLONG at = start + kFileHeaderSize, blocks = 0;
    for (LONGLONG chunk = 0; chunk < totalChunks; ++chunk) {
        if (source.Stopped()) return std::nullopt;
        unsigned char chunkHeader[kChunkHeaderSize];
        if (!source.ReadExactly(at, chunkHeader, sizeof chunkHeader)) return std::nullopt;
        const unsigned type = Le16(chunkHeader);
        const LONGLONG chunkBlocks = Le32(chunkHeader + 4), totalSize = Le32(chunkHeader + 8);
        LONGLONG expected;
        if (type == kRaw) {
            expected = kChunkHeaderSize + chunkBlocks * blockSize;
        } else if (type == kFill || type == kCrc) {
            expected = kChunkHeaderSize + 4;
        } else if (type == kDontCare) {
            expected = kChunkHeaderSize;
        } else {
            return std::nullopt;
        }
        if (totalSize != expected || totalSize > source.Size() - at) return std::nullopt;
        blocks += chunkBlocks;
        at += totalSize;
    }
    if (blocks != totalBlocks) return std::nullopt;

    Piece piece;
    piece.start = start;
    piece.length = at - start;
    piece.type = "android-sparse";
    piece.description = "android sparse image, block size " + std::to_string(blockSize) + ", " +
                        CountText(totalBlocks, "block", "blocks") + ", " + CountText(totalChunks, "chunk", "chunks");
    piece.end = PieceEnd::LastRecord;
    return piece;
}
