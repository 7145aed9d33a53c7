// TrueType and OpenType fonts, and font collections. A font begins with its version (0x00010000
// for TrueType outlines, "OTTO" for CFF outlines), the number of tables and three
// fields that follow from that number (the search range, its exponent and the range shift), then
// one record a table: its tag, checksum, offset and length. Each table's checksum (the sum of its
// big-endian words, the 'head' table's adjustment field counted as zero) must match; the furthest
// table, padded to four bytes, is the font's end. A collection ("ttcf") lists the offsets of its
// fonts, which share tables; it ends at the furthest table of any of them, or at its signature.
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kTrueType = 0x00010000, kOpenType = 0x4f54544f /* OTTO */, kCollection = 0x74746366 /* ttcf */;
constexpr std::uint32_t kHeadTag = 0x68656164;  // head
constexpr unsigned kMostTables = 512;

bool KnownVersion(std::uint32_t version) {
    return version == kTrueType || version == kOpenType;
}

// True when the three fields after the table count are the ones it implies.
bool SearchFieldsMatch(const unsigned char* directory) {
    const unsigned tables = Be16(directory + 4);
    if (tables == 0 || tables > kMostTables) return false;
    unsigned exponent = 0;
    while ((2u << exponent) <= tables) ++exponent;
    const unsigned range = (1u << exponent) * 16;
    return Be16(directory + 6) == range && Be16(directory + 8) == exponent && Be16(directory + 10) == tables * 16 - range;
}

struct Table {
    std::uint32_t tag, checksum;
    LONGLONG offset, length;
    bool operator<(const Table& other) const {
        return std::tie(offset, length, tag, checksum) < std::tie(other.offset, other.length, other.tag, other.checksum);
    }
};

// Reads the table directory of the font at `directoryAt`; table offsets count from `base`. Adds
// its tables to `tables` and returns the font's furthest byte, or nothing when the directory
// does not check out.
std::optional<LONGLONG> ReadDirectory(const PieceSource& source, LONGLONG base, LONGLONG directoryAt,
                                      std::set<Table>& tables) {
    unsigned char head[12];
    if (!source.ReadExactly(base + directoryAt, head, sizeof head) || !KnownVersion(Be32(head)) ||
        !SearchFieldsMatch(head)) {
        return std::nullopt;
    }
    const unsigned count = Be16(head + 4);
    std::vector<unsigned char> records(count * 16u);
    if (!source.ReadExactly(base + directoryAt + 12, records.data(), records.size())) return std::nullopt;
    LONGLONG end = directoryAt + 12 + static_cast<LONGLONG>(records.size());
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* record = records.data() + i * 16u;
        const Table table{Be32(record), Be32(record + 4), Be32(record + 8), Be32(record + 12)};
        if (table.offset % 4 != 0 || table.offset < 12 || table.offset + table.length > source.Size() - base) {
            return std::nullopt;
        }
        tables.insert(table);
        end = std::max(end, table.offset + RoundUp(table.length, 4));
    }
    return end;
}

// True when the table's words add up to its checksum.
bool ChecksumMatches(const PieceSource& source, LONGLONG base, const Table& table) {
    unsigned char buffer[1 << 14];
    std::uint32_t sum = 0;
    const LONGLONG padded = RoundUp(table.length, 4);
    for (LONGLONG done = 0; done < padded;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<LONGLONG>(padded - done, sizeof buffer));
        // The padding after the last table may lie past the file's end: it counts as zeros.
        std::memset(buffer, 0, wanted);
        const std::size_t got = source.Read(base + table.offset + done, buffer, wanted);
        if (static_cast<LONGLONG>(got) < std::min<LONGLONG>(static_cast<LONGLONG>(wanted), table.length - done)) {
            return false;
        }
        if (table.tag == kHeadTag && done == 0 && wanted >= 12) std::memset(buffer + 8, 0, 4);
        for (std::size_t i = 0; i < wanted; i += 4) sum += Be32(buffer + i);
        done += static_cast<LONGLONG>(wanted);
    }
    return sum == table.checksum;
}

}  // namespace

bool PlausibleSfnt(const unsigned char* bytes, std::size_t, std::size_t available) {
    return available >= 12 && KnownVersion(Be32(bytes)) && SearchFieldsMatch(bytes);
}

std::optional<Piece> ReadSfnt(const PieceSource& source, LONGLONG start) {
    unsigned char head[12];
    if (!source.ReadExactly(start, head, sizeof head)) return std::nullopt;
    std::set<Table> tables;
    LONGLONG end = 0, fonts = 1;
    const bool collection = Be32(head) == kCollection;
    if (collection) {
        const std::uint32_t version = Be32(head + 4);
        fonts = Be32(head + 8);
        if ((version != 0x00010000 && version != 0x00020000) || fonts == 0 || fonts > kMostTables) return std::nullopt;
        std::vector<unsigned char> offsets(static_cast<std::size_t>(fonts) * 4 + (version == 0x00020000 ? 12 : 0));
        if (!source.ReadExactly(start + 12, offsets.data(), offsets.size())) return std::nullopt;
        end = 12 + static_cast<LONGLONG>(offsets.size());
        for (LONGLONG i = 0; i < fonts; ++i) {
            const std::optional<LONGLONG> fontEnd = ReadDirectory(source, start, Be32(offsets.data() + i * 4), tables);
            if (!fontEnd) return std::nullopt;
            end = std::max(end, *fontEnd);
        }
        if (version == 0x00020000 && Be32(offsets.data() + fonts * 4) == 0x44534947 /* DSIG */) {
            const LONGLONG length = Be32(offsets.data() + fonts * 4 + 4), offset = Be32(offsets.data() + fonts * 4 + 8);
            if (offset + length > source.Size() - start) return std::nullopt;
            end = std::max(end, offset + length);
        }
    } else {
        const std::optional<LONGLONG> fontEnd = ReadDirectory(source, start, 0, tables);
        if (!fontEnd) return std::nullopt;
        end = *fontEnd;
    }
    // Shared tables are summed once; tables that overlap without being shared could make a
    // crafted collection read its bytes many times, so their total is held to a few times the
    // piece's length.
    LONGLONG total = 0;
    for (const Table& table : tables) total += table.length;
    if (total > 4 * end) return std::nullopt;
    for (const Table& table : tables) {
        if (source.Stopped() || !ChecksumMatches(source, start, table)) return std::nullopt;
    }

    Piece piece;
    piece.start = start;
    piece.length = std::min(end, source.Size() - start);
    const std::uint32_t version = Be32(head);
    piece.type = collection ? "ttc" : version == kOpenType ? "opentype" : "truetype";
    piece.description = collection ? "font collection, " + CountText(fonts, "font", "fonts")
                                   : std::string(version == kOpenType ? "OpenType font, CFF outlines" : "TrueType font");
    piece.description += ", " + CountText(static_cast<LONGLONG>(tables.size()), "table", "tables");
    piece.end = PieceEnd::Header;
    return piece;
}
