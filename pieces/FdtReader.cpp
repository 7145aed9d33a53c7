// Flattened device tree (a DTB, and a FIT image, which is one): a 40-byte big-endian header whose
// `totalsize` is the length. It is believed when the versions are ones of this layout, the
// memory reservation block, the structure block and the strings block lie inside `totalsize`,
// and the structure block's tokens come in order: the root node first, nodes closed as they
// were opened, every property's name inside the strings block, and the end token last.
#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kBeginNode = 1, kEndNode = 2, kProperty = 3, kNop = 4, kEnd = 9;
constexpr LONGLONG kHeaderSize = 40;

// Moves to the next multiple of 4 bytes from the tree's start.
bool Aligned(ByteWalker& walker, LONGLONG start) { return walker.Skip((4 - (walker.Position() - start) % 4) % 4); }

bool NextWord(ByteWalker& walker, std::uint32_t& word) {
    unsigned char bytes[4];
    if (!walker.Take(bytes, sizeof bytes)) return false;
    word = Be32(bytes);
    return true;
}

}  // namespace

std::optional<Piece> ReadFdt(const PieceSource& source, LONGLONG start) {
    unsigned char header[kHeaderSize];
    if (!source.ReadExactly(start, header, sizeof header) || Be32(header) != 0xd00dfeed) return std::nullopt;
    const LONGLONG totalSize = Be32(header + 4), structOffset = Be32(header + 8), stringsOffset = Be32(header + 12),
                   reserveOffset = Be32(header + 16);
    const std::uint32_t version = Be32(header + 20), lastCompatible = Be32(header + 24);
    const LONGLONG stringsSize = Be32(header + 32), structSize = Be32(header + 36);
    // Trees made by the device tree compiler say they read as version 16, those built through its
    // library (FIT images) as version 2: both are layouts that version 16 and 17 readers take.
    if (version < 16 || version > 17 || lastCompatible < 2 || lastCompatible > 16) return std::nullopt;
    if (totalSize < kHeaderSize || totalSize > source.Size() - start) return std::nullopt;
    if (reserveOffset < kHeaderSize || reserveOffset % 8 != 0 || structOffset % 4 != 0 || structOffset < kHeaderSize ||
        stringsOffset < kHeaderSize || stringsOffset + stringsSize > totalSize || structOffset >= totalSize) {
        return std::nullopt;
    }
    const LONGLONG structEnd = version >= 17 ? structOffset + structSize : totalSize;
    if (structEnd > totalSize) return std::nullopt;

    // The memory reservation block: pairs of 64-bit address and size, ended by a pair of zeros.
    for (LONGLONG at = reserveOffset;; at += 16) {
        unsigned char entry[16];
        if (at + 16 > totalSize || !source.ReadExactly(start + at, entry, sizeof entry)) return std::nullopt;
        if (Le64(entry) == 0 && Le64(entry + 8) == 0) break;
    }

    ByteWalker walker(source, start + structOffset);
    const LONGLONG limit = start + structEnd;
    LONGLONG depth = 0, nodes = 0;
    bool fit = false, rootSeen = false;
    for (;;) {
        std::uint32_t token;
        if (walker.Position() + 4 > limit || !NextWord(walker, token)) return std::nullopt;
        if (token == kBeginNode) {
            if (rootSeen && depth == 0) return std::nullopt;  // a second root
            std::string name;
            unsigned char byte;
            do {
                if (walker.Position() >= limit || !walker.Next(byte)) return std::nullopt;
                if (byte != 0 && name.size() < 64) name += static_cast<char>(byte);
            } while (byte != 0);
            if (!rootSeen && !name.empty()) return std::nullopt;  // the root node has no name
            if (depth == 1 && name == "images") fit = true;
            rootSeen = true;
            ++depth;
            ++nodes;
            if (!Aligned(walker, start)) return std::nullopt;
        } else if (token == kEndNode) {
            if (depth == 0) return std::nullopt;
            --depth;
        } else if (token == kProperty) {
            std::uint32_t length, nameOffset;
            if (depth == 0 || !NextWord(walker, length) || !NextWord(walker, nameOffset)) return std::nullopt;
            if (nameOffset >= static_cast<std::uint32_t>(stringsSize) && version >= 17) return std::nullopt;
            if (length > limit - walker.Position() || !walker.Skip(length) || !Aligned(walker, start)) return std::nullopt;
        } else if (token == kEnd) {
            if (!rootSeen || depth != 0) return std::nullopt;
            break;
        } else if (token != kNop) {
            return std::nullopt;
        }
    }

    Piece piece;
    piece.start = start;
    piece.length = totalSize;
    piece.type = "fdt";
    piece.description = std::string("fdt, ") + (fit ? "FIT image, " : "") + "version " + std::to_string(version) +
                        ", " + CountText(nodes, "node", "nodes");
    piece.end = PieceEnd::Header;
    return piece;
}
