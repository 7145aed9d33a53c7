// WOFF and WOFF2 fonts: a header with the signature, the flavour of the font inside, the whole
// file's length, the number of tables, a reserved field of zero, and where the optional metadata
// and private blocks lie. The length field is the piece's length. It is believed when the table
// directory fits in it and checks out (WOFF: every table inside the file, each compressed no
// longer than it was; WOFF2: each entry's known tag or own tag and its lengths in their
// variable-length form, then the compressed stream that the header measures), and the metadata
// and private blocks lie inside it too.
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kWoff = 0x774f4646 /* wOFF */, kWoff2 = 0x774f4632 /* wOF2 */;
constexpr std::uint32_t kCollection = 0x74746366 /* ttcf */;

// Reads a WOFF2 UIntBase128 (at most five bytes, no leading zero byte, no overflow).
bool ReadBase128(ByteWalker& walker, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 5; ++i) {
        unsigned char byte;
        if (!walker.Next(byte) || (i == 0 && byte == 0x80) || (value & 0xfe000000u) != 0) return false;
        value = value << 7 | (byte & 0x7fu);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// True when the block of `length` bytes at `offset` is absent (both zero) or inside `total`.
bool BlockInside(std::uint32_t offset, std::uint32_t length, LONGLONG total) {
    return (offset == 0 && length == 0) || (offset != 0 && static_cast<LONGLONG>(offset) + length <= total);
}

}  // namespace

std::optional<Piece> ReadWoff(const PieceSource& source, LONGLONG start) {
    unsigned char header[48];
    if (!source.ReadExactly(start, header, sizeof header)) return std::nullopt;
    const std::uint32_t signature = Be32(header), flavour = Be32(header + 4);
    const LONGLONG length = Be32(header + 8);
    const unsigned tables = Be16(header + 12);
    if ((signature != kWoff && signature != kWoff2) || Be16(header + 14) != 0 || tables == 0) return std::nullopt;
    if (length > source.Size() - start) return std::nullopt;
    const bool second = signature == kWoff2;
    // Where the metadata and private blocks are said to be: offset, length (and the metadata's
    // length before compression between them).
    const std::size_t blocks = second ? 28 : 24;
    if (!BlockInside(Be32(header + blocks), Be32(header + blocks + 4), length) ||
        !BlockInside(Be32(header + blocks + 12), Be32(header + blocks + 16), length)) {
        return std::nullopt;
    }

    if (!second) {
        const LONGLONG directoryEnd = 44 + 20 * static_cast<LONGLONG>(tables);
        if (directoryEnd > length) return std::nullopt;
        std::vector<unsigned char> directory(static_cast<std::size_t>(20 * tables));
        if (!source.ReadExactly(start + 44, directory.data(), directory.size())) return std::nullopt;
        for (unsigned i = 0; i < tables; ++i) {
            const unsigned char* entry = directory.data() + 20 * i;
            const LONGLONG offset = Be32(entry + 4), compressed = Be32(entry + 8), original = Be32(entry + 12);
            if (offset % 4 != 0 || offset < directoryEnd || offset + compressed > length || compressed > original) {
                return std::nullopt;
            }
        }
    } else {
        ByteWalker walker(source, start + 48);
        for (unsigned i = 0; i < tables; ++i) {
            unsigned char flags;
            std::uint32_t original, transformed;
            if (!walker.Next(flags)) return std::nullopt;
            if ((flags & 0x3f) == 0x3f && !walker.Skip(4)) return std::nullopt;  // an arbitrary tag
            if (!ReadBase128(walker, original)) return std::nullopt;
            // glyf and loca (indices 10 and 11) are transformed unless the version bits say not;
            // every other table only when they say so.
            const unsigned index = flags & 0x3f, version = flags >> 6;
            const bool hasTransform = (index == 10 || index == 11) ? version == 0 : version != 0;
            if (hasTransform && !ReadBase128(walker, transformed)) return std::nullopt;
            if (walker.Position() - start > length) return std::nullopt;
        }
        // A collection's own directory follows; only a single font's stream is placed here.
        if (flavour != kCollection && walker.Position() - start + Be32(header + 20) > length) return std::nullopt;
    }

    Piece piece;
    piece.start = start;
    piece.length = length;
    piece.type = second ? "woff2" : "woff";
    piece.description = std::string(second ? "woff2" : "woff") + ", " +
                        (flavour == 0x4f54544f ? "CFF outlines" : flavour == kCollection ? "collection" : "TrueType outlines") +
                        ", " + CountText(tables, "table", "tables");
    piece.end = PieceEnd::Header;
    return piece;
}
