// romfs: "-rom1fs-", the image's full size (big-endian), a checksum that makes the first 512
// bytes (or the whole image, when smaller) sum to zero as big-endian words, and the volume name.
// The size field is the length; the padding that a tool adds after the image is not part of it.
#include "PieceReaders.h"

std::optional<Piece> ReadRomfs(const PieceSource& source, LONGLONG start) {
    unsigned char head[512];
    if (!source.ReadExactly(start, head, 16) || std::memcmp(head, "-rom1fs-", 8) != 0) return std::nullopt;
    const LONGLONG fullSize = Be32(head + 8);
    // The header and the first file header (16 bytes each, the name padded to 16) at least.
    if (fullSize < 32 || fullSize % 16 != 0 || fullSize > source.Size() - start) return std::nullopt;
    const std::size_t summed = static_cast<std::size_t>(std::min<LONGLONG>(fullSize, sizeof head));
    if (!source.ReadExactly(start, head, summed)) return std::nullopt;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < summed; i += 4) sum += Be32(head + i);
    if (sum != 0) return std::nullopt;
    std::string name;
    for (std::size_t i = 16; i < summed && head[i] != 0 && name.size() < 64; ++i) name += static_cast<char>(head[i]);

    Piece piece;
    piece.start = start;
    piece.length = fullSize;
    piece.type = "romfs";
    piece.description = "romfs" + (name.empty() ? std::string() : ", volume " + name);
    piece.end = PieceEnd::Header;
    return piece;
}
