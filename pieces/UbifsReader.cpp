// UBIFS images (the file system alone, as its maker writes it before it goes into a UBI volume):
// a superblock node at the start, with the node magic, a CRC over the node, and the logical
// erase block's size and count. The image is that many logical erase blocks.
#include <zlib.h>

#include "PieceReaders.h"

namespace {

constexpr unsigned kSuperblockNode = 6;
constexpr std::uint32_t kSuperblockLength = 4096;

}  // namespace

std::optional<Piece> ReadUbifs(const PieceSource& source, LONGLONG start) {
    unsigned char node[kSuperblockLength];
    if (!source.ReadExactly(start, node, 48) || Le32(node) != 0x06101831 || node[20] != kSuperblockNode) {
        return std::nullopt;
    }
    const std::uint32_t length = Le32(node + 16);
    if (length < 48 || length > kSuperblockLength || !source.ReadExactly(start, node, length)) return std::nullopt;
    // UBIFS's CRC-32 starts from all ones and is not inverted at the end, over the node after it.
    if (~static_cast<std::uint32_t>(crc32(0, node + 8, length - 8)) != Le32(node + 4)) return std::nullopt;
    const LONGLONG minimumIo = Le32(node + 32), blockSize = Le32(node + 36), blocks = Le32(node + 40);
    if (minimumIo == 0 || blockSize < minimumIo || blockSize % minimumIo != 0 || blocks == 0) return std::nullopt;
    if (blockSize * blocks > source.Size() - start) return std::nullopt;

    Piece piece;
    piece.start = start;
    piece.length = blockSize * blocks;
    piece.type = "ubifs";
    piece.description = "ubifs, erase block " + std::to_string(blockSize) + " bytes, " +
                        CountText(blocks, "erase block", "erase blocks");
    piece.end = PieceEnd::Header;
    return piece;
}
