// GIF 87a and 89a: a header, the logical screen descriptor and its optional global colour table,
// then blocks: images (a descriptor, an optional local colour table, the LZW code size and data
// sub-blocks), extensions (a label and sub-blocks) and the trailer byte 3B, which ends the piece.
// Only these blocks may appear, and at least one image must; the walk gives the length.
#include "PieceReaders.h"

namespace {

// Passes a run of sub-blocks, each a length byte and that many bytes, up to the zero length.
bool SkipSubBlocks(ByteWalker& walker) {
    for (;;) {
        unsigned char length;
        if (!walker.Next(length)) return false;
        if (length == 0) return true;
        if (!walker.Skip(length)) return false;
    }
}

}  // namespace

std::optional<Piece> ReadGif(const PieceSource& source, LONGLONG start) {
    unsigned char header[13];
    if (!source.ReadExactly(start, header, sizeof header) || std::memcmp(header, "GIF8", 4) != 0) return std::nullopt;
    if ((header[4] != '7' && header[4] != '9') || header[5] != 'a') return std::nullopt;
    const unsigned width = Le16(header + 6), height = Le16(header + 8);
    if (width == 0 || height == 0) return std::nullopt;
    ByteWalker walker(source, start + 13);
    if ((header[10] & 0x80) != 0 && !walker.Skip(3 << ((header[10] & 7) + 1))) return std::nullopt;
    LONGLONG images = 0;
    for (;;) {
        unsigned char kind;
        if (!walker.Next(kind)) return std::nullopt;
        if (kind == 0x3b) break;
        if (kind == 0x21) {
            unsigned char label;
            if (!walker.Next(label) || !SkipSubBlocks(walker)) return std::nullopt;
        } else if (kind == 0x2c) {
            unsigned char descriptor[9];
            if (!walker.Take(descriptor, sizeof descriptor)) return std::nullopt;
            if ((descriptor[8] & 0x80) != 0 && !walker.Skip(3 << ((descriptor[8] & 7) + 1))) return std::nullopt;
            unsigned char codeSize;
            if (!walker.Next(codeSize) || codeSize < 2 || codeSize > 11 || !SkipSubBlocks(walker)) return std::nullopt;
            ++images;
        } else {
            return std::nullopt;
        }
    }
    if (images == 0) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = walker.Position() - start;
    piece.type = "gif";
    piece.end = PieceEnd::EndMarker;
    piece.description = std::string("gif 8") + static_cast<char>(header[4]) + "a, " + std::to_string(width) + "x" +
                        std::to_string(height) + ", " + CountText(images, "image", "images");
    return piece;
}
