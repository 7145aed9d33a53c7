// UBI images: physical erase blocks, each beginning with an erase-counter header ("UBI#", version
// 1, the offsets of the volume header and of the data, the image's sequence number, and a CRC
// of the header). The erase block's size is the distance to the next such header; the image is
// every erase block that follows without a gap with a valid header of the same image.
#include <zlib.h>

#include "PieceReaders.h"

namespace {

constexpr std::size_t kHeaderSize = 64;

struct EraseCounter {
    std::uint32_t volumeHeaderOffset, dataOffset, imageSequence;
};

std::optional<EraseCounter> ReadHeader(const PieceSource& source, LONGLONG at) {
    unsigned char header[kHeaderSize];
    if (!source.ReadExactly(at, header, sizeof header) || std::memcmp(header, "UBI#", 4) != 0 || header[4] != 1) {
        return std::nullopt;
    }
    // UBI's CRC-32 starts from all ones and is not inverted at the end.
    if (~static_cast<std::uint32_t>(crc32(0, header, 60)) != Be32(header + 60)) return std::nullopt;
    const EraseCounter counter{Be32(header + 16), Be32(header + 20), Be32(header + 24)};
    if (counter.volumeHeaderOffset < kHeaderSize || counter.dataOffset <= counter.volumeHeaderOffset) return std::nullopt;
    return counter;
}

}  // namespace

std::optional<Piece> ReadUbi(const PieceSource& source, LONGLONG start) {
    const std::optional<EraseCounter> first = ReadHeader(source, start);
    if (!first) return std::nullopt;
    // Erase blocks are a power of two from 4 KiB, larger than where their data begins.
    LONGLONG blockSize = 0;
    for (LONGLONG size = 4096; size <= (LONGLONG{1} << 24) && blockSize == 0; size *= 2) {
        if (size <= first->dataOffset) continue;
        const std::optional<EraseCounter> next = ReadHeader(source, start + size);
        if (next && next->imageSequence == first->imageSequence && next->dataOffset == first->dataOffset) blockSize = size;
    }
    if (blockSize == 0) return std::nullopt;
    Piece piece;
    LONGLONG blocks = 1;
    for (LONGLONG at = start + blockSize; at + blockSize <= source.Size() && !source.Stopped(); at += blockSize) {
        const std::optional<EraseCounter> next = ReadHeader(source, at);
        if (!next || next->imageSequence != first->imageSequence || next->dataOffset != first->dataOffset) break;
        piece.memberStarts.push_back(at);
        ++blocks;
    }
    if (start + blocks * blockSize > source.Size() || source.Stopped()) return std::nullopt;

    piece.start = start;
    piece.length = blocks * blockSize;
    piece.type = "ubi";
    piece.description = "ubi, erase block " + std::to_string(blockSize / 1024) + " KiB, " +
                        CountText(blocks, "erase block", "erase blocks");
    piece.end = PieceEnd::LastRecord;
    return piece;
}
