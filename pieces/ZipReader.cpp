// zip: from the first local header to the end of the end-of-central-directory record and its
// comment. The central directory is found by walking the local headers (each gives its name,
// extra field and compressed size, in a zip64 extra field when it does not fit 32 bits), or,
// when an entry keeps its sizes in a data descriptor, by searching forward for the end record.
// The piece is believed when the end record (and for zip64 archives the zip64 end record and
// its locator) agrees with the directory that was walked: entry count, directory size and
// offset, all offsets counted from this first local header; and every directory entry points
// at a local header. The members' CRCs are not checked: only inflating them could.
#include <algorithm>
#include <cstring>
#include <map>
#include <deque>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50, kDirectoryEntry = 0x02014b50, kEndRecord = 0x06054b50;
constexpr std::uint32_t kZip64EndRecord = 0x06064b50, kZip64Locator = 0x07064b50;
constexpr std::uint32_t kNoFit32 = 0xffffffffu;  // the real value is in a zip64 field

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

// The zip64 extra field (id 1) among `extra`: the 8-byte values it holds, in order, for those
// of the header's fields that did not fit. False when it is missing or too short.
bool Zip64Values(const std::vector<unsigned char>& extra, std::size_t wanted, std::vector<std::uint64_t>& values) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const unsigned id = Le16(&extra[at]), size = Le16(&extra[at + 2]);
        if (at + 4 + size > extra.size()) return false;
        if (id == 1) {
            if (size < wanted * 8) return false;
            for (std::size_t i = 0; i < wanted; ++i) values.push_back(Le64(&extra[at + 4 + i * 8]));
            return true;
        }
        at += 4 + size;
    }
    return false;
}

struct Directory {
    LONGLONG entries = 0;
    LONGLONG end = 0;  // where the entries end
};

// Walks the central directory at `directory` of an archive starting at `start`. The starts of
// the local headers after the first go into `memberStarts`. False when an entry does not fit.
bool WalkDirectory(const PieceSource& source, LONGLONG start, LONGLONG directory, Directory& walked,
                   std::vector<LONGLONG>& memberStarts) {
    memberStarts.clear();
    LONGLONG position = directory, count = 0;
    unsigned char entry[46];
    std::vector<unsigned char> extra;
    while (SignatureAt(source, position) == kDirectoryEntry) {
        if (!source.ReadExactly(position, entry, sizeof entry)) return false;
        const unsigned nameLength = Le16(entry + 28), extraLength = Le16(entry + 30);
        std::uint64_t localOffset = Le32(entry + 42);
        if (localOffset == kNoFit32) {
            extra.resize(extraLength);
            if (!source.ReadExactly(position + 46 + nameLength, extra.data(), extra.size())) return false;
            const std::size_t before = (Le32(entry + 24) == kNoFit32) + (Le32(entry + 20) == kNoFit32);
            std::vector<std::uint64_t> values;
            if (!Zip64Values(extra, before + 1, values)) return false;
            localOffset = values[before];
        }
        if (count == 0 && localOffset != 0) return false;
        if (localOffset >= static_cast<std::uint64_t>(directory - start) ||
            SignatureAt(source, start + static_cast<LONGLONG>(localOffset)) != kLocalHeader) {
            return false;
        }
        if (count > 0) memberStarts.push_back(start + static_cast<LONGLONG>(localOffset));
        position += 46 + nameLength + extraLength + Le16(entry + 32);
        ++count;
    }
    walked.entries = count;
    walked.end = position;
    return count > 0;
}

// True when a 16-bit or 32-bit field of the end record holds `value`, or says that the zip64
// record holds it.
bool Agrees16(unsigned field, LONGLONG value, bool zip64) {
    return field == (value & 0xffff) || (zip64 && field == 0xffff);
}
bool Agrees32(std::uint32_t field, LONGLONG value, bool zip64) {
    return field == static_cast<std::uint32_t>(value) || (zip64 && field == kNoFit32);
}

// Checks the end records that follow the walked directory. Returns the archive's end, or 0.
LONGLONG CheckEnd(const PieceSource& source, LONGLONG start, LONGLONG directory, const Directory& walked) {
    LONGLONG position = walked.end;
    bool zip64 = false;
    if (SignatureAt(source, position) == kZip64EndRecord) {
        unsigned char record[56], locator[20];
        if (!source.ReadExactly(position, record, sizeof record)) return 0;
        const std::uint64_t recordSize = Le64(record + 4);
        if (recordSize < 44 || recordSize > static_cast<std::uint64_t>(source.Size())) return 0;
        if (Le32(record + 16) != 0 || Le32(record + 20) != 0) return 0;  // one disk
        if (Le64(record + 24) != static_cast<std::uint64_t>(walked.entries) ||
            Le64(record + 32) != static_cast<std::uint64_t>(walked.entries) ||
            Le64(record + 40) != static_cast<std::uint64_t>(walked.end - directory) ||
            Le64(record + 48) != static_cast<std::uint64_t>(directory - start)) {
            return 0;
        }
        const LONGLONG locatorStart = position + 12 + static_cast<LONGLONG>(recordSize);
        if (!source.ReadExactly(locatorStart, locator, sizeof locator) || Le32(locator) != kZip64Locator) return 0;
        if (Le64(locator + 8) != static_cast<std::uint64_t>(position - start) || Le32(locator + 16) > 1) return 0;
        position = locatorStart + 20;
        zip64 = true;
    }
    unsigned char end[22];
    if (!source.ReadExactly(position, end, sizeof end) || Le32(end) != kEndRecord) return 0;
    if (Le16(end + 4) != 0 || Le16(end + 6) != 0) return 0;
    if (!Agrees16(Le16(end + 8), walked.entries, zip64) || !Agrees16(Le16(end + 10), walked.entries, zip64) ||
        !Agrees32(Le32(end + 12), walked.end - directory, zip64) ||
        !Agrees32(Le32(end + 16), directory - start, zip64)) {
        return 0;
    }
    const LONGLONG archiveEnd = position + 22 + Le16(end + 20);
    return archiveEnd <= source.Size() ? archiveEnd : 0;
}

LONGLONG CheckDirectory(const PieceSource& source, LONGLONG start, LONGLONG directory, LONGLONG* entries,
                        std::vector<LONGLONG>& memberStarts) {
    Directory walked;
    if (!WalkDirectory(source, start, directory, walked, memberStarts)) return 0;
    const LONGLONG end = CheckEnd(source, start, directory, walked);
    if (end != 0) *entries = walked.entries;
    return end;
}

// An end record that a search passed, with what its fields say: enough to tell, without reading
// it again, for which archive start its directory could fit.
struct EndRecord {
    LONGLONG position = 0;
    std::uint32_t directorySize = 0, directoryOffset = 0;
    bool locator = false;          // a zip64 locator stands right before it
    std::uint64_t zip64Offset = 0;  // the zip64 end record's offset that the locator gives
};

// The directory of the archive at `start` (whose search began at `from`) that `record` points at:
// by its directory offset, or by that of the zip64 end record its locator points at, counted
// from `start`. 0 when it does not fit this archive.
LONGLONG DirectoryOf(const PieceSource& source, LONGLONG start, LONGLONG from, const EndRecord& record) {
    LONGLONG directory = record.position - record.directorySize;
    unsigned char zip64[56];
    if (record.locator && record.position - 20 >= from && record.zip64Offset < static_cast<std::uint64_t>(source.Size()) &&
        source.ReadExactly(start + static_cast<LONGLONG>(record.zip64Offset), zip64, sizeof zip64) &&
        Le32(zip64) == kZip64EndRecord) {
        directory = start + static_cast<LONGLONG>(Le64(zip64 + 48));
    } else if (directory - start != record.directoryOffset) {
        return 0;
    }
    return directory <= start || directory >= record.position ? 0 : directory;
}

// How far the searches for end records of this scan went and the records they passed: a
// candidate whose search begins inside bytes searched already looks up the records that could
// be its own and searches on from where the searches stopped. Local headers with data
// descriptors, one after another (every entry of a jar that was cut short), so search each byte
// once and check only the records that fit them.
struct EndRecordSearch {
    LONGLONG from = -1, reached = -1;                // the bytes [from, reached) have been searched
    std::multimap<LONGLONG, EndRecord> byStart;      // by the archive start that their offset implies
    std::deque<EndRecord> withLocator;               // those after a zip64 locator, in order
};
constexpr std::size_t kMostRecordsKept = 1 << 16;

// Checks, in the order of the file, the records of `records` at or after `from` that could end
// the archive at `start`. Returns the archive's end, or 0.
LONGLONG CheckRecords(const PieceSource& source, LONGLONG start, LONGLONG from, std::vector<EndRecord> records,
                      LONGLONG* entries, std::vector<LONGLONG>& memberStarts) {
    std::sort(records.begin(), records.end(),
              [](const EndRecord& a, const EndRecord& b) { return a.position < b.position; });
    for (const EndRecord& record : records) {
        if (record.position < from) continue;
        const LONGLONG directory = DirectoryOf(source, start, from, record);
        if (directory == 0) continue;
        if (const LONGLONG end = CheckDirectory(source, start, directory, entries, memberStarts)) return end;
    }
    return 0;
}

// The records of `searched` that could end the archive at `start`.
std::vector<EndRecord> RecordsFor(const EndRecordSearch& searched, LONGLONG start) {
    std::vector<EndRecord> records(searched.withLocator.begin(), searched.withLocator.end());
    const auto same = searched.byStart.equal_range(start);
    for (auto at = same.first; at != same.second; ++at) {
        if (!at->second.locator) records.push_back(at->second);
    }
    return records;
}

// Searches forward from `from` for an end record whose directory fits the archive at `start`.
LONGLONG SearchEndRecord(const PieceSource& source, LONGLONG start, LONGLONG from, LONGLONG* entries,
                         std::vector<LONGLONG>& memberStarts) {
    EndRecordSearch& searched = source.Learnt<EndRecordSearch>();
    if (from < searched.from || from > searched.reached ||
        searched.byStart.size() + searched.withLocator.size() > kMostRecordsKept) {
        searched = EndRecordSearch{from, from, {}, {}};
    }
    searched.byStart.erase(searched.byStart.begin(), searched.byStart.lower_bound(start));
    while (!searched.withLocator.empty() && searched.withLocator.front().position < from) searched.withLocator.pop_front();
    if (const LONGLONG end = CheckRecords(source, start, from, RecordsFor(searched, start), entries, memberStarts)) {
        return end;
    }
    // One buffer for every search of the scan, not one the size of a megabyte for each candidate.
    static thread_local std::vector<unsigned char> buffer(1 << 16);
    for (LONGLONG position = searched.reached; position < source.Size() && !source.Stopped();) {
        if (source.Size() - position < 22) {  // no room for a record: the search is done
            searched.reached = source.Size();
            return 0;
        }
        const std::size_t got = source.Read(position, buffer.data(), buffer.size());
        if (got < 22) return 0;
        std::vector<EndRecord> fresh;
        for (std::size_t i = 0; i + 22 <= got; ++i) {
            const void* mark = std::memchr(&buffer[i], 'P', got - 21 - i);
            if (!mark) break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - buffer.data());
            if (Le32(&buffer[i]) != kEndRecord) continue;
            EndRecord record;
            record.position = position + static_cast<LONGLONG>(i);
            record.directorySize = Le32(&buffer[i + 12]);
            record.directoryOffset = Le32(&buffer[i + 16]);
            unsigned char locator[20];
            if (source.ReadExactly(record.position - 20, locator, sizeof locator) && Le32(locator) == kZip64Locator) {
                record.locator = true;
                record.zip64Offset = Le64(locator + 8);
                searched.withLocator.push_back(record);
                fresh.push_back(record);
            } else {
                const LONGLONG impliedStart = record.position - record.directorySize - record.directoryOffset;
                searched.byStart.emplace(impliedStart, record);
                if (impliedStart == start) fresh.push_back(record);
            }
        }
        position += static_cast<LONGLONG>(got) - 21;
        searched.reached = position;
        if (const LONGLONG end = CheckRecords(source, start, from, fresh, entries, memberStarts)) return end;
    }
    return 0;
}

}  // namespace

std::optional<Piece> ReadZip(const PieceSource& source, LONGLONG start) {
    unsigned char header[30];
    LONGLONG position = start;
    LONGLONG entries = 0, end = 0;
    Piece piece;
    std::vector<unsigned char> extra;
    Piece walked;  // the local headers after the first, for a walk that fails
    while (SignatureAt(source, position) == kLocalHeader) {
        if (position != start) walked.memberStarts.push_back(position);
        if (!source.ReadExactly(position, header, sizeof header)) return FailedWalk(walked);
        const unsigned version = header[4], flags = Le16(header + 6), method = Le16(header + 8);
        const unsigned nameLength = Le16(header + 26), extraLength = Le16(header + 28);
        if (version > 63 || !KnownMethod(method) || nameLength == 0) return FailedWalk(walked);
        std::uint64_t compressedSize = Le32(header + 18);
        if (compressedSize == kNoFit32 && !(flags & 0x08)) {
            // The zip64 extra field of a local header holds both sizes, the original one first.
            extra.resize(extraLength);
            std::vector<std::uint64_t> sizes;
            if (!source.ReadExactly(position + 30 + nameLength, extra.data(), extra.size()) ||
                !Zip64Values(extra, 2, sizes)) {
                return FailedWalk(walked);
            }
            compressedSize = sizes[1];
        }
        if ((flags & 0x08) || compressedSize > static_cast<std::uint64_t>(source.Size())) {
            end = SearchEndRecord(source, start, position + 30, &entries, piece.memberStarts);
            break;
        }
        position += 30 + nameLength + extraLength + static_cast<LONGLONG>(compressedSize);
    }
    if (end == 0 && position > start && SignatureAt(source, position) == kDirectoryEntry) {
        end = CheckDirectory(source, start, position, &entries, piece.memberStarts);
    }
    if (end == 0) return FailedWalk(walked);
    piece.start = start;
    piece.length = end - start;
    piece.type = "zip";
    piece.description = "zip, " + CountText(entries, "entry", "entries");
    return piece;
}
