// zip: from the first local header to the end of the end-of-central-directory record and its
// comment. The central directory is found by walking the local headers (each gives its name,
// extra field and compressed size), or, when an entry keeps its sizes in a data descriptor, by
// searching forward for the end record. The piece is believed when the end record's entry count
// and directory size and offset agree with the directory that was walked, the offsets being
// counted from this first local header, and every directory entry points at a local header.
// The members' CRCs are not checked: only inflating them could. Archives that need zip64
// records are not recognised.
#include <cstring>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50, kDirectoryEntry = 0x02014b50, kEndRecord = 0x06054b50;

bool KnownMethod(unsigned method) {
    switch (method) {
        case 0: case 1: case 6: case 8: case 9: case 12: case 14: case 93: case 95: case 98: case 99:
            return true;
        default:
            return false;
    }
}

std::uint32_t SignatureAt(const PieceSource& source, LONGLONG position) {
    unsigned char bytes[4];
    return source.ReadExactly(position, bytes, 4) ? Le32(bytes) : 0;
}

// Walks the central directory at `directory` (of an archive starting at `start`) to the end
// record. Returns the archive's end, or 0 when anything disagrees.
// The starts of the local headers after the first go into `memberStarts`.
LONGLONG CheckDirectory(const PieceSource& source, LONGLONG start, LONGLONG directory, LONGLONG* entries,
                        std::vector<LONGLONG>& memberStarts) {
    memberStarts.clear();
    LONGLONG position = directory, count = 0;
    unsigned char entry[46];
    while (SignatureAt(source, position) == kDirectoryEntry) {
        if (!source.ReadExactly(position, entry, sizeof entry)) return 0;
        const LONGLONG localOffset = Le32(entry + 42);
        if (count == 0 && localOffset != 0) return 0;
        if (start + localOffset >= directory || SignatureAt(source, start + localOffset) != kLocalHeader) return 0;
        if (count > 0) memberStarts.push_back(start + localOffset);
        position += 46 + Le16(entry + 28) + Le16(entry + 30) + Le16(entry + 32);
        ++count;
    }
    unsigned char end[22];
    if (count == 0 || !source.ReadExactly(position, end, sizeof end) || Le32(end) != kEndRecord) return 0;
    if (Le16(end + 4) != 0 || Le16(end + 6) != 0 || Le16(end + 8) != Le16(end + 10)) return 0;
    if (Le16(end + 10) != (count & 0xffff) || Le32(end + 12) != position - directory ||
        Le32(end + 16) != directory - start) {
        return 0;
    }
    const LONGLONG archiveEnd = position + 22 + Le16(end + 20);
    if (archiveEnd > source.Size()) return 0;
    *entries = count;
    return archiveEnd;
}

// Searches forward for an end record whose directory fits this archive.
LONGLONG SearchEndRecord(const PieceSource& source, LONGLONG start, LONGLONG from, LONGLONG* entries,
                         std::vector<LONGLONG>& memberStarts) {
    std::vector<unsigned char> buffer(1 << 20);
    for (LONGLONG position = from; position < source.Size();) {
        const std::size_t got = source.Read(position, buffer.data(), buffer.size());
        if (got < 22) return 0;
        for (std::size_t i = 0; i + 22 <= got; ++i) {
            if (buffer[i] != 'P' || Le32(&buffer[i]) != kEndRecord) continue;
            const LONGLONG record = position + static_cast<LONGLONG>(i);
            const LONGLONG directory = record - Le32(&buffer[i + 12]);
            if (directory - start != Le32(&buffer[i + 16])) continue;
            if (const LONGLONG end = CheckDirectory(source, start, directory, entries, memberStarts)) return end;
        }
        position += static_cast<LONGLONG>(got) - 21;
    }
    return 0;
}

}  // namespace

std::optional<Piece> ReadZip(const PieceSource& source, LONGLONG start) {
    unsigned char header[30];
    LONGLONG position = start;
    LONGLONG entries = 0, end = 0;
    Piece piece;
    while (SignatureAt(source, position) == kLocalHeader) {
        if (!source.ReadExactly(position, header, sizeof header)) return std::nullopt;
        const unsigned version = header[4], flags = Le16(header + 6), method = Le16(header + 8);
        const unsigned nameLength = Le16(header + 26);
        if (version > 63 || !KnownMethod(method) || nameLength == 0) return std::nullopt;
        const std::uint32_t compressedSize = Le32(header + 18);
        if ((flags & 0x08) || compressedSize == 0xffffffffu) {
            end = SearchEndRecord(source, start, position + 30, &entries, piece.memberStarts);
            break;
        }
        position += 30 + nameLength + Le16(header + 28) + compressedSize;
    }
    if (end == 0 && position > start && SignatureAt(source, position) == kDirectoryEntry) {
        end = CheckDirectory(source, start, position, &entries, piece.memberStarts);
    }
    if (end == 0) return std::nullopt;
    piece.start = start;
    piece.length = end - start;
    piece.type = "zip";
    piece.description = "zip, " + CountText(entries, "entry", "entries");
    return piece;
}
