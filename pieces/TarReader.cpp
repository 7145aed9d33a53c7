// tar (POSIX ustar, GNU and V7): 512-byte headers, each with its checksum (the sum of its bytes
// with the checksum field counted as spaces) and its data's size, the data padded to 512 bytes,
// and two zero blocks at the end. Every header is checked on the way, so the end is where the
// two zero blocks are; a header that fails its checksum, or an archive that ends before its zero
// blocks, is no piece. A pax extended header's "size" record gives the next member's data size
// (over its header's size field); an old-GNU sparse header ('S') may be followed by extension
// blocks of more sparse entries, before its data. V7 headers have no magic: they are found by
// their checksum field's end ("\0 ", as tar writes it), and believed only when every numeric
// field is a number, the bytes after the link name are zero (but for the device numbers) and at least two headers run to the
// zero blocks. tar writes in records of 10,240 bytes: when all bytes from the zero blocks up to
// the next such multiple from the archive's start are zero, they belong to it.
#include <climits>
#include <cstring>
#include <utility>

#include "PieceReaders.h"

namespace {

constexpr LONGLONG kBlock = 512, kRecord = 10240;

// An octal field (spaces and zeros around it allowed), or GNU's base-256 form for large sizes.
bool NumberField(const unsigned char* field, std::size_t width, LONGLONG& value) {
    value = 0;
    if (field[0] & 0x80) {
        for (std::size_t i = 1; i < width; ++i) {
            if (value > (LLONG_MAX >> 8)) return false;
            value = value << 8 | field[i];
        }
        return field[0] == 0x80;
    }
    std::size_t i = 0;
    while (i < width && field[i] == ' ') ++i;
    bool digits = false;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
        value = value * 8 + (field[i] - '0');
        digits = true;
    }
    for (; i < width; ++i) {
        if (field[i] != ' ' && field[i] != 0) return false;
    }
    return digits;
}

bool IsZeroBlock(const unsigned char* block) {
    for (LONGLONG i = 0; i < kBlock; ++i) {
        if (block[i] != 0) return false;
    }
    return true;
}

// The kinds of header block: POSIX ustar, GNU ("ustar  "), and V7's (no magic: the bytes from
// 257 on are zero).
enum class HeaderKind { None, Ustar, Gnu, V7 };

// A header block whose checksum holds and whose numeric fields are numbers; `dataSize` receives
// the size of the data that follows it, as the header's size field says.
HeaderKind ValidHeader(const unsigned char* block, LONGLONG& dataSize) {
    HeaderKind kind = HeaderKind::None;
    if (std::memcmp(block + 257, "ustar\0" "00", 8) == 0) {
        kind = HeaderKind::Ustar;
    } else if (std::memcmp(block + 257, "ustar  \0", 8) == 0) {
        kind = HeaderKind::Gnu;
    } else {
        // V7: a name, the numeric fields each a number, a plain type, and nothing after the
        // link name.
        if (block[0] == 0 || (block[156] != 0 && !std::strchr("01234567", block[156]))) return HeaderKind::None;
        for (LONGLONG i = 257; i < kBlock; ++i) {
            if (block[i] != 0 && (i < 329 || i >= 345)) return HeaderKind::None;
        }
        LONGLONG value = 0;
        const std::pair<int, int> fields[] = {{100, 8}, {108, 8}, {116, 8}, {136, 12}};
        for (const auto& field : fields) {
            if (!NumberField(block + field.first, static_cast<std::size_t>(field.second), value)) return HeaderKind::None;
        }
        // GNU tar fills the device numbers of ustar's layout in V7 headers too.
        for (const int device : {329, 337}) {
            if (block[device] != 0 && !NumberField(block + device, 8, value)) return HeaderKind::None;
        }
        kind = HeaderKind::V7;
    }
    LONGLONG stored = 0;
    if (!NumberField(block + 148, 8, stored)) return HeaderKind::None;
    LONGLONG unsignedSum = 0, signedSum = 0;
    for (LONGLONG i = 0; i < kBlock; ++i) {
        const unsigned char byte = (i >= 148 && i < 156) ? ' ' : block[i];
        unsignedSum += byte;
        signedSum += static_cast<signed char>(byte);
    }
    if (stored != unsignedSum && stored != signedSum) return HeaderKind::None;
    if (!NumberField(block + 124, 12, dataSize) || dataSize < 0) return HeaderKind::None;
    // Links, devices, folders and FIFOs carry no data whatever their size field says.
    if (std::strchr("123456", block[156]) && block[156] != 0) dataSize = 0;
    return kind;
}

// The value of the "size" record in the pax extended header whose `count` data bytes start at
// `position` ("LENGTH size=VALUE\n" records), or -1 when it has none or its records do not
// check out. Records are stepped over by their length, so a header of any size costs one read
// of its records' starts.
LONGLONG PaxSize(const PieceSource& source, LONGLONG position, LONGLONG count) {
    ByteWalker walker(source, position);
    const LONGLONG end = position + count;
    LONGLONG size = -1;
    while (walker.Position() < end) {
        const LONGLONG recordStart = walker.Position();
        LONGLONG length = 0;
        unsigned char byte = 0;
        int digits = 0;
        while (walker.Next(byte) && byte >= '0' && byte <= '9' && digits < 18) {
            length = length * 10 + (byte - '0');
            ++digits;
        }
        if (byte == 0 && digits == 0) break;  // the zeros that pad the last block
        if (digits == 0 || byte != ' ' || length <= digits + 1 || recordStart + length > end) return -1;
        unsigned char key[5];
        const LONGLONG left = length - digits - 1;
        if (left >= 7 && walker.Take(key, 5) && std::memcmp(key, "size=", 5) == 0) {
            LONGLONG value = 0;
            int valueDigits = 0;
            while (walker.Next(byte) && byte >= '0' && byte <= '9' && valueDigits < 18) {
                value = value * 10 + (byte - '0');
                ++valueDigits;
            }
            if (valueDigits == 0 || byte != '\n' || walker.Position() != recordStart + length) return -1;
            size = value;
            continue;
        }
        if (!walker.Skip(recordStart + length - walker.Position())) return -1;
    }
    return size;
}

// The extension blocks of an old-GNU sparse header ('S' with its "is extended" byte set): each
// 21 sparse entries (offset and size, octal or empty) and its own "is extended" byte. Returns
// their count, or -1 when one does not check out.
LONGLONG SparseExtensions(const PieceSource& source, LONGLONG position) {
    unsigned char block[kBlock];
    for (LONGLONG count = 1;; ++count) {
        if (!source.ReadExactly(position, block, sizeof block) || source.Stopped()) return -1;
        for (int entry = 0; entry < 42; ++entry) {
            const unsigned char* field = block + entry * 12;
            LONGLONG value = 0;
            bool empty = true;
            for (int i = 0; i < 12; ++i) empty = empty && field[i] == 0;
            if (!empty && !NumberField(field, 12, value)) return -1;
        }
        for (LONGLONG i = 505; i < kBlock; ++i) {
            if (block[i] != 0) return -1;
        }
        if (block[504] == 0) return count;
        if (block[504] != 1) return -1;
        position += kBlock;
    }
}

}  // namespace

// Walks the headers from `start`; `v7Anchor`: the candidate was found by the checksum field of
// a V7 header, which it must then be, and a run of at least two headers.
static std::optional<Piece> ReadTarFrom(const PieceSource& source, LONGLONG start, bool v7Anchor) {
    unsigned char block[kBlock];
    Piece piece;
    LONGLONG position = start, members = 0, headers = 0;
    LONGLONG paxSize = -1;  // the size that a pax extended header gave the member after it
    bool v7 = false;
    for (;;) {
        if (source.EnoughMembers(piece.memberStarts)) return FailedWalk(piece);
        if (!source.ReadExactly(position, block, sizeof block)) return FailedWalk(piece);
        if (IsZeroBlock(block)) {
            if (position == start || !source.ReadExactly(position + kBlock, block, sizeof block) || !IsZeroBlock(block)) {
                return FailedWalk(piece);
            }
            position += 2 * kBlock;
            break;
        }
        LONGLONG dataSize = 0;
        const HeaderKind kind = ValidHeader(block, dataSize);
        if (kind == HeaderKind::None) return FailedWalk(piece);
        if (position == start) {
            v7 = kind == HeaderKind::V7;
            if (v7 != v7Anchor) return std::nullopt;  // the other row of the table reads it
        }
        if (position != start) piece.memberStarts.push_back(position);
        ++headers;
        const unsigned char type = block[156];
        LONGLONG extensions = 0;
        if (kind == HeaderKind::Gnu && type == 'S' && block[482] != 0) {
            extensions = SparseExtensions(source, position + kBlock);
            if (extensions < 0) return FailedWalk(piece);
        }
        if (paxSize >= 0 && !std::strchr("LKxgX", type)) {
            dataSize = paxSize;
            paxSize = -1;
        }
        if (dataSize > source.Size()) return FailedWalk(piece);
        if (type == 'x' && kind == HeaderKind::Ustar) {
            paxSize = PaxSize(source, position + kBlock, dataSize);
        }
        // GNU long names and pax headers describe the member that follows; they are not members.
        if (!std::strchr("LKxgX", type) || type == 0) ++members;
        position += kBlock * (1 + extensions) + RoundUp(dataSize, kBlock);
    }
    if (v7 && headers < 2) return FailedWalk(piece);
    const LONGLONG recordEnd = start + RoundUp(position - start, kRecord);
    if (recordEnd <= source.Size() && AllZero(source, position, recordEnd - position)) position = recordEnd;
    piece.start = start;
    piece.length = position - start;
    piece.type = "tar";
    piece.end = PieceEnd::EndMarker;
    piece.description = std::string("tar, ") + (v7 ? "v7, " : "") + CountText(members, "member", "members");
    return piece;
}

std::optional<Piece> ReadTar(const PieceSource& source, LONGLONG start) { return ReadTarFrom(source, start, false); }

// The anchor "\0 " is common (UTF-16 text, code): the six checksum digits before it, octal or
// spaces, send most places back in the scan's own buffer.
bool PlausibleTarV7(const unsigned char* anchor, std::size_t before, std::size_t) {
    if (before < 6) return true;
    for (int i = -6; i < 0; ++i) {
        if ((anchor[i] < '0' || anchor[i] > '7') && anchor[i] != ' ') return false;
    }
    return true;
}
std::optional<Piece> ReadTarV7(const PieceSource& source, LONGLONG start) { return ReadTarFrom(source, start, true); }
