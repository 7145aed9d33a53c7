// BMP: "BM", the file's size, two reserved fields of zero and the pixel data's offset, then an
// information header of one of the known sizes. The size field is the length; it is believed when
// the headers and the colour table fit before the pixel data's offset, and the pixel rows (for
// uncompressed images, whose size follows from width, height and bits per pixel) fit after it.
#include <cstdlib>

#include "PieceReaders.h"

std::optional<Piece> ReadBmp(const PieceSource& source, LONGLONG start) {
    unsigned char header[54];
    if (!source.ReadExactly(start, header, 26) || header[0] != 'B' || header[1] != 'M') return std::nullopt;
    const LONGLONG fileSize = Le32(header + 2), dataOffset = Le32(header + 10), infoSize = Le32(header + 14);
    if (Le32(header + 6) != 0) return std::nullopt;
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 && infoSize != 108 &&
        infoSize != 124) {
        return std::nullopt;
    }
    if (fileSize > source.Size() - start || dataOffset < 14 + infoSize || dataOffset > fileSize) return std::nullopt;
    LONGLONG width, height;
    unsigned planes, bits, compression = 0;
    if (infoSize == 12) {
        width = Le16(header + 18);
        height = Le16(header + 20);
        planes = Le16(header + 22);
        bits = Le16(header + 24);
    } else {
        if (!source.ReadExactly(start, header, sizeof header)) return std::nullopt;
        width = static_cast<std::int32_t>(Le32(header + 18));
        height = std::llabs(static_cast<std::int32_t>(Le32(header + 22)));
        planes = Le16(header + 26);
        bits = Le16(header + 28);
        compression = Le32(header + 30);
    }
    if (planes != 1 || width <= 0 || height <= 0 || width > (1 << 24) || height > (1 << 24) || compression > 6) {
        return std::nullopt;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 0) return std::nullopt;
    // Uncompressed rows, or bit-field masks: rows padded to four bytes.
    if (compression == 0 || compression == 3 || compression == 6) {
        const LONGLONG rowSize = (width * bits + 31) / 32 * 4;
        if (bits == 0 || rowSize * height > fileSize - dataOffset) return std::nullopt;
    }
    Piece piece;
    piece.start = start;
    piece.length = fileSize;
    piece.type = "bmp";
    piece.end = PieceEnd::Header;
    piece.description = "bmp, " + std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(bits) +
                        " bits per pixel";
    return piece;
}
