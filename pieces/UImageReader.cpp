// U-Boot legacy image (uImage): a 64-byte big-endian header, then the data it describes. The
// header's size field gives the data's length; the piece is believed when the header's own CRC
// (computed with that field zero) and the data's CRC both match, so random bytes after an image
// never lengthen it and a cut image is not listed.
#include "PieceReaders.h"

namespace {

constexpr LONGLONG kHeaderSize = 64;

const char* ImageTypeName(unsigned type) {
    static const char* const kNames[] = {"invalid", "standalone program", "kernel", "ramdisk", "multi-file",
                                         "firmware", "script", "filesystem", "flat device tree"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : nullptr;
}

const char* CompressionName(unsigned compression) {
    static const char* const kNames[] = {"uncompressed", "gzip", "bzip2", "lzma", "lzo", "lz4", "zstd"};
    return compression < sizeof kNames / sizeof kNames[0] ? kNames[compression] : nullptr;
}

}  // namespace

std::optional<Piece> ReadUImage(const PieceSource& source, LONGLONG start) {
    unsigned char header[kHeaderSize];
    if (!source.ReadExactly(start, header, sizeof header) || Be32(header) != 0x27051956) return std::nullopt;
    const unsigned type = header[30], compression = header[31];
    if (ImageTypeName(type) == nullptr || type == 0 || CompressionName(compression) == nullptr) return std::nullopt;
    const std::uint32_t headerCrc = Be32(header + 4), dataSize = Be32(header + 12), dataCrcField = Be32(header + 24);
    if (FileCrc32(source, start, kHeaderSize, 4) != headerCrc) return std::nullopt;
    if (dataSize > source.Size() - start - kHeaderSize) return std::nullopt;
    if (FileCrc32(source, start + kHeaderSize, dataSize) != dataCrcField) return std::nullopt;

    std::string name;
    for (std::size_t i = 32; i < sizeof header && header[i] != 0; ++i) name += static_cast<char>(header[i]);
    Piece piece;
    piece.start = start;
    piece.length = kHeaderSize + dataSize;
    piece.type = "uimage";
    piece.description = std::string("uimage, ") + ImageTypeName(type) + ", " + CompressionName(compression);
    if (!name.empty()) piece.description += ", name " + name;
    piece.end = PieceEnd::Header;
    return piece;
}
