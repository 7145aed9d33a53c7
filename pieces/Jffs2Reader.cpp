// JFFS2 images, in either byte order: nodes, each with the magic number 0x1985, its type, its
// total length and a CRC of those fields. The nodes are walked by their lengths, each padded to
// four bytes; erased space (0xFF bytes) between them, up to the next erase block, is passed over
// when a node follows it. The image ends after its last node: the erased space after it, which a
// tool may add to fill an erase block, is not part of it.
#include <zlib.h>

#include <algorithm>

#include "PieceReaders.h"

namespace {

constexpr LONGLONG kHeaderSize = 12;
constexpr LONGLONG kMostErased = 1 << 20;  // larger than any erase block

bool KnownType(unsigned type) {
    switch (type) {
    case 0xe001:  // directory entry
    case 0xe002:  // inode
    case 0x2003:  // clean marker
    case 0x2004:  // padding
    case 0xe006:  // summary
    case 0xe008:  // extended attribute
    case 0xe009:  // extended attribute reference
        return true;
    default:
        return false;
    }
}

// The CRC that JFFS2 keeps: CRC-32 without its first and last inversion.
std::uint32_t Jffs2Crc(const unsigned char* bytes, std::size_t count) {
    return ~static_cast<std::uint32_t>(crc32(0xffffffffu, bytes, static_cast<uInt>(count)));
}

// The length of the node at `at`, 0 when none is there, or -1 for a node that the file's end cuts.
LONGLONG NodeLength(const PieceSource& source, LONGLONG at, bool little) {
    unsigned char header[kHeaderSize];
    if (!source.ReadExactly(at, header, sizeof header)) return 0;
    const auto field16 = [&](std::size_t i) { return little ? Le16(header + i) : Be16(header + i); };
    const auto field32 = [&](std::size_t i) { return little ? Le32(header + i) : Be32(header + i); };
    const LONGLONG length = field32(4);
    if (field16(0) != 0x1985 || !KnownType(field16(2)) || length < kHeaderSize || field32(8) != Jffs2Crc(header, 8)) {
        return 0;
    }
    return length <= source.Size() - at ? length : -1;
}

}  // namespace

bool PlausibleJffs2(const unsigned char* bytes, std::size_t, std::size_t available) {
    return available >= 4 && (KnownType(Le16(bytes + 2)) || KnownType(Be16(bytes + 2)));
}

std::optional<Piece> ReadJffs2(const PieceSource& source, LONGLONG start) {
    unsigned char magic[2];
    if (!source.ReadExactly(start, magic, sizeof magic)) return std::nullopt;
    const bool little = Le16(magic) == 0x1985;
    if (!little && Be16(magic) != 0x1985) return std::nullopt;
    Piece piece;
    LONGLONG at = start, end = start, nodes = 0;
    while (!source.Stopped()) {
        const LONGLONG length = NodeLength(source, at, little);
        if (length < 0) return std::nullopt;  // a cut image
        if (length == 0) {
            // Erased space, then perhaps more nodes.
            unsigned char word[4];
            LONGLONG erased = 0;
            while (erased < kMostErased && source.ReadExactly(at + erased, word, 4) && Le32(word) == 0xffffffffu) erased += 4;
            if (erased == 0 || NodeLength(source, at + erased, little) <= 0) break;
            at += erased;
            continue;
        }
        if (nodes > 0) piece.memberStarts.push_back(at);
        ++nodes;
        end = at + length;
        at += RoundUp(length, 4);
    }
    if (nodes == 0 || source.Stopped()) return std::nullopt;

    piece.start = start;
    piece.length = std::min(RoundUp(end - start, 4), source.Size() - start);
    piece.type = "jffs2";
    piece.description = std::string("jffs2, ") + (little ? "little-endian" : "big-endian") + ", " +
                        CountText(nodes, "node", "nodes");
    piece.end = PieceEnd::LastRecord;
    return piece;
}
