// TIFF and BigTIFF, in either byte order: the header points at the first image file directory
// (IFD), and each IFD at the next. The file ends at the furthest byte of any IFD in that chain,
// of the IFDs it names (SubIFDs, and the Exif, GPS and Interoperability IFDs), of every value
// stored outside its entry, and of the image data they name: strips (StripOffsets with
// StripByteCounts), tiles (TileOffsets with TileByteCounts) and JPEG data (its offset and
// length). Each IFD's tags must rise and have known types, and everything named must lie inside
// the file, so random bytes do not make a file and a cut file is not listed.
#include <algorithm>
#include <set>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::size_t kMostDirectories = 4096;
constexpr std::uint64_t kMostEntries = 4096;
constexpr unsigned kStripOffsets = 273, kStripByteCounts = 279, kTileOffsets = 324, kTileByteCounts = 325,
                   kSubIfds = 330, kJpegOffset = 513, kJpegLength = 514, kExifIfd = 34665, kGpsIfd = 34853,
                   kInteropIfd = 40965;

unsigned TypeSize(unsigned type) {
    static const unsigned kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < sizeof kSizes / sizeof kSizes[0] ? kSizes[type] : 0;
}

class Tiff {
public:
    Tiff(const PieceSource& source, LONGLONG start, bool little, bool big)
        : m_source(source), m_start(start), m_little(little), m_big(big), m_end(big ? 16 : 8) {}

    std::uint64_t Field(const unsigned char* bytes, unsigned size) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) {
            value |= static_cast<std::uint64_t>(bytes[m_little ? i : size - 1 - i]) << (8 * i);
        }
        return value;
    }

    // Walks every IFD from `first`; false when one does not check out.
    bool Walk(std::uint64_t first) {
        std::vector<std::uint64_t> pending{first};
        while (!pending.empty()) {
            const std::uint64_t offset = pending.back();
            pending.pop_back();
            if (offset == 0 || !m_seen.insert(offset).second) continue;
            if (m_seen.size() > kMostDirectories || m_source.Stopped()) return false;
            if (!Directory(offset, pending)) return false;
        }
        return true;
    }

    LONGLONG End() const { return m_end; }
    std::size_t Directories() const { return m_seen.size(); }

private:
    struct Entry {
        unsigned tag = 0, type = 0;
        std::uint64_t count = 0;
        LONGLONG at = 0;  // where its values lie, counted from the file's start
    };

    bool Inside(std::uint64_t offset, std::uint64_t size) {
        if (offset > static_cast<std::uint64_t>(m_source.Size() - m_start) ||
            size > static_cast<std::uint64_t>(m_source.Size() - m_start) - offset) {
            return false;
        }
        m_end = std::max(m_end, static_cast<LONGLONG>(offset + size));
        return true;
    }

    // Value `index` of the entry, or nothing when it cannot be read.
    std::optional<std::uint64_t> Value(const Entry& entry, std::uint64_t index) {
        const unsigned size = TypeSize(entry.type);
        unsigned char bytes[8];
        if (!m_source.ReadExactly(m_start + entry.at + static_cast<LONGLONG>(index * size), bytes, size)) return std::nullopt;
        return Field(bytes, size);
    }

    bool Directory(std::uint64_t offset, std::vector<std::uint64_t>& pending) {
        const unsigned countSize = m_big ? 8 : 2, entrySize = m_big ? 20 : 12, valueSize = m_big ? 8 : 4;
        unsigned char head[8];
        if (offset % 2 != 0 || !m_source.ReadExactly(m_start + static_cast<LONGLONG>(offset), head, countSize)) return false;
        const std::uint64_t count = Field(head, countSize);
        if (count == 0 || count > kMostEntries || !Inside(offset, countSize + count * entrySize + valueSize)) return false;
        std::vector<unsigned char> table(static_cast<std::size_t>(count * entrySize + valueSize));
        if (!m_source.ReadExactly(m_start + static_cast<LONGLONG>(offset + countSize), table.data(), table.size())) return false;

        Entry stripOffsets, stripCounts, tileOffsets, tileCounts;
        std::uint64_t jpegOffset = 0, jpegLength = 0;
        unsigned lastTag = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            const unsigned char* raw = table.data() + i * entrySize;
            Entry entry;
            entry.tag = static_cast<unsigned>(Field(raw, 2));
            entry.type = static_cast<unsigned>(Field(raw + 2, 2));
            entry.count = Field(raw + 4, m_big ? 8 : 4);
            const unsigned size = TypeSize(entry.type);
            if ((i > 0 && entry.tag <= lastTag) || size == 0) return false;
            lastTag = entry.tag;
            if (entry.count > (std::uint64_t{1} << 40) / size) return false;
            const std::uint64_t bytes = entry.count * size;
            if (bytes <= valueSize) {
                entry.at = static_cast<LONGLONG>(offset + countSize + i * entrySize + (m_big ? 12 : 8));
            } else {
                const std::uint64_t at = Field(raw + (m_big ? 12 : 8), valueSize);
                if (!Inside(at, bytes)) return false;
                entry.at = static_cast<LONGLONG>(at);
            }
            switch (entry.tag) {
            case kStripOffsets: stripOffsets = entry; break;
            case kStripByteCounts: stripCounts = entry; break;
            case kTileOffsets: tileOffsets = entry; break;
            case kTileByteCounts: tileCounts = entry; break;
            case kJpegOffset: jpegOffset = Value(entry, 0).value_or(0); break;
            case kJpegLength: jpegLength = Value(entry, 0).value_or(0); break;
            case kSubIfds:
            case kExifIfd:
            case kGpsIfd:
            case kInteropIfd:
                for (std::uint64_t k = 0; k < entry.count && k < kMostDirectories; ++k) {
                    const std::optional<std::uint64_t> next = Value(entry, k);
                    if (!next) return false;
                    pending.push_back(*next);
                }
                break;
            default: break;
            }
        }
        if (!Data(stripOffsets, stripCounts) || !Data(tileOffsets, tileCounts)) return false;
        if (jpegLength != 0 && !Inside(jpegOffset, jpegLength)) return false;
        pending.push_back(Field(table.data() + count * entrySize, valueSize));
        return true;
    }

    // The image data of offsets paired with their byte counts.
    bool Data(const Entry& offsets, const Entry& counts) {
        if (offsets.count == 0 && counts.count == 0) return true;
        if (offsets.count != counts.count) return false;
        for (std::uint64_t i = 0; i < offsets.count; ++i) {
            if ((i & 1023) == 0 && m_source.Stopped()) return false;
            const std::optional<std::uint64_t> at = Value(offsets, i), size = Value(counts, i);
            if (!at || !size || !Inside(*at, *size)) return false;
        }
        return true;
    }

    const PieceSource& m_source;
    LONGLONG m_start;
    bool m_little, m_big;
    LONGLONG m_end;
    std::set<std::uint64_t> m_seen;
};

}  // namespace

std::optional<Piece> ReadTiff(const PieceSource& source, LONGLONG start) {
    unsigned char header[16];
    if (!source.ReadExactly(start, header, 8)) return std::nullopt;
    const bool little = header[0] == 'I' && header[1] == 'I';
    if (!little && !(header[0] == 'M' && header[1] == 'M')) return std::nullopt;
    const unsigned version = little ? Le16(header + 2) : Be16(header + 2);
    const bool big = version == 43;
    if (version != 42 && !big) return std::nullopt;
    Tiff tiff(source, start, little, big);
    std::uint64_t first;
    if (big) {
        if (!source.ReadExactly(start + 8, header + 8, 8) || tiff.Field(header + 4, 2) != 8 || tiff.Field(header + 6, 2) != 0) {
            return std::nullopt;
        }
        first = tiff.Field(header + 8, 8);
    } else {
        first = tiff.Field(header + 4, 4);
    }
    if (first < (big ? 16u : 8u) || !tiff.Walk(first)) return std::nullopt;

    Piece piece;
    piece.start = start;
    piece.length = tiff.End();
    piece.type = "tiff";
    piece.description = std::string(big ? "bigtiff, " : "tiff, ") + (little ? "little-endian" : "big-endian") + ", " +
                        CountText(static_cast<LONGLONG>(tiff.Directories()), "directory", "directories");
    piece.end = PieceEnd::Header;
    return piece;
}
