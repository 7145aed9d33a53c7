// tar (POSIX ustar and GNU): 512-byte headers, each with its checksum (the sum of its bytes with
// the checksum field counted as spaces) and its data's size, the data padded to 512 bytes, and
// two zero blocks at the end. Every header is checked on the way, so the end is where the two
// zero blocks are; a header that fails its checksum, or an archive that ends before its zero
// blocks, is no piece. tar writes in records of 10,240 bytes: when all bytes from the zero
// blocks up to the next such multiple from the archive's start are zero, they belong to it.
#include <climits>
#include <cstring>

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

// A header block of ustar or GNU tar whose checksum holds; `dataSize` receives the size of the
// data that follows it.
bool ValidHeader(const unsigned char* block, LONGLONG& dataSize) {
    const bool ustar = std::memcmp(block + 257, "ustar\0" "00", 8) == 0;
    const bool gnu = std::memcmp(block + 257, "ustar  \0", 8) == 0;
    if (!ustar && !gnu) return false;
    LONGLONG stored = 0;
    if (!NumberField(block + 148, 8, stored)) return false;
    LONGLONG unsignedSum = 0, signedSum = 0;
    for (LONGLONG i = 0; i < kBlock; ++i) {
        const unsigned char byte = (i >= 148 && i < 156) ? ' ' : block[i];
        unsignedSum += byte;
        signedSum += static_cast<signed char>(byte);
    }
    if (stored != unsignedSum && stored != signedSum) return false;
    if (!NumberField(block + 124, 12, dataSize) || dataSize < 0) return false;
    // Links, devices, folders and FIFOs carry no data whatever their size field says.
    if (std::strchr("123456", block[156]) && block[156] != 0) dataSize = 0;
    return true;
}

}  // namespace

std::optional<Piece> ReadTar(const PieceSource& source, LONGLONG start) {
    unsigned char block[kBlock];
    Piece piece;
    LONGLONG position = start, members = 0;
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
        if (!ValidHeader(block, dataSize)) return FailedWalk(piece);
        if (position != start) piece.memberStarts.push_back(position);
        // GNU long names and pax headers describe the member that follows; they are not members.
        if (!std::strchr("LKxgX", block[156]) || block[156] == 0) ++members;
        if (dataSize > source.Size()) return FailedWalk(piece);
        position += kBlock + RoundUp(dataSize, kBlock);
    }
    const LONGLONG recordEnd = start + RoundUp(position - start, kRecord);
    if (recordEnd <= source.Size() && AllZero(source, position, recordEnd - position)) position = recordEnd;
    piece.start = start;
    piece.length = position - start;
    piece.type = "tar";
    piece.description = "tar, " + CountText(members, "member", "members");
    return piece;
}
