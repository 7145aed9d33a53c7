// PNG: the eight-byte signature, then chunks (a big-endian length, a four-letter type, the data
// and a CRC-32 over type and data) up to IEND. The first chunk must be a 13-byte IHDR; every
// chunk's CRC is checked, and the piece ends with IEND's CRC: the walk itself gives the length.
#include <zlib.h>

#include "PieceReaders.h"

namespace {

bool IsLetter(unsigned char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

}  // namespace

std::optional<Piece> ReadPng(const PieceSource& source, LONGLONG start) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char signature[8];
    if (!source.ReadExactly(start, signature, 8) || std::memcmp(signature, kSignature, 8) != 0) return std::nullopt;
    ByteWalker walker(source, start + 8);
    std::uint32_t width = 0, height = 0;
    LONGLONG chunks = 0;
    for (;;) {
        unsigned char header[8];
        if (!walker.Take(header, 8)) return std::nullopt;
        const std::uint32_t length = Be32(header);
        if (length > 0x7fffffffu) return std::nullopt;
        for (int i = 4; i < 8; ++i) {
            if (!IsLetter(header[i])) return std::nullopt;
        }
        const bool first = chunks++ == 0;
        const bool isHeader = std::memcmp(header + 4, "IHDR", 4) == 0;
        if (first != isHeader || (isHeader && length != 13)) return std::nullopt;
        uLong crc = crc32(0, header + 4, 4);
        unsigned char data[4096];
        for (std::uint32_t left = length; left > 0;) {
            const std::uint32_t part = left < sizeof data ? left : static_cast<std::uint32_t>(sizeof data);
            if (!walker.Take(data, part)) return std::nullopt;
            if (isHeader) {
                width = Be32(data);
                height = Be32(data + 4);
            }
            crc = crc32(crc, data, part);
            left -= part;
        }
        unsigned char stored[4];
        if (!walker.Take(stored, 4) || Be32(stored) != crc) return std::nullopt;
        if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    }
    Piece piece;
    piece.start = start;
    piece.length = walker.Position() - start;
    piece.type = "png";
    piece.end = PieceEnd::EndMarker;
    piece.description = "png, " + std::to_string(width) + "x" + std::to_string(height) + ", " +
                        CountText(chunks, "chunk", "chunks");
    return piece;
}
