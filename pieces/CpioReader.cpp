// cpio "newc" (070701) and "crc" (070702): 110-byte headers of hexadecimal fields, the name
// (its size counted with its terminating zero, padded with the header to 4 bytes), the data
// padded to 4 bytes, and a last entry named TRAILER!!!. Every header's magic and fields are
// checked on the way, and the name must end where its size says; the archive ends after the
// trailer's entry. cpio writes in blocks of 512 bytes: when all bytes from there up to the next
// multiple of 512 from the archive's start are zero, they belong to it. The crc format's data
// checksums are not checked (finding the length does not read the data). An archive holds at
// least one entry before its trailer.
#include <cstring>

#include "PieceReaders.h"

namespace {

constexpr LONGLONG kHeader = 110;

bool HexField(const unsigned char* field, LONGLONG& value) {
    value = 0;
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = field[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * 16 + digit;
    }
    return true;
}

}  // namespace

std::optional<Piece> ReadCpio(const PieceSource& source, LONGLONG start) {
    unsigned char header[kHeader];
    char name[4096];
    Piece piece;
    LONGLONG position = start, members = 0;
    bool crcFormat = false;
    for (;;) {
        if (source.EnoughMembers(piece.memberStarts)) return FailedWalk(piece);
        if (!source.ReadExactly(position, header, sizeof header)) return FailedWalk(piece);
        if (std::memcmp(header, "07070", 5) != 0 || (header[5] != '1' && header[5] != '2')) return FailedWalk(piece);
        if (position == start) crcFormat = header[5] == '2';
        else if ((header[5] == '2') != crcFormat) return FailedWalk(piece);
        LONGLONG fields[13];
        for (int i = 0; i < 13; ++i) {
            if (!HexField(header + 6 + 8 * i, fields[i])) return FailedWalk(piece);
        }
        const LONGLONG fileSize = fields[6], nameSize = fields[11], check = fields[12];
        if (nameSize < 1 || nameSize > static_cast<LONGLONG>(sizeof name)) return FailedWalk(piece);
        if (!crcFormat && check != 0) return FailedWalk(piece);
        if (!source.ReadExactly(position + kHeader, name, static_cast<std::size_t>(nameSize))) return FailedWalk(piece);
        if (name[nameSize - 1] != 0 || std::strlen(name) != static_cast<std::size_t>(nameSize - 1)) return FailedWalk(piece);
        if (position != start) piece.memberStarts.push_back(position);
        position += RoundUp(kHeader + nameSize, 4);
        if (fileSize > source.Size()) return FailedWalk(piece);
        position += RoundUp(fileSize, 4);
        if (position > source.Size()) return FailedWalk(piece);
        // A trailer with no entry before it is what is left of an archive whose first header broke,
        // not an archive of its own.
        if (std::strcmp(name, "TRAILER!!!") == 0) {
            if (members == 0) return FailedWalk(piece);
            break;
        }
        ++members;
    }
    const LONGLONG blockEnd = start + RoundUp(position - start, 512);
    if (blockEnd <= source.Size() && AllZero(source, position, blockEnd - position)) position = blockEnd;
    piece.start = start;
    piece.length = position - start;
    piece.type = "cpio";
    piece.end = PieceEnd::EndMarker;
    piece.description = std::string("cpio, ") + (crcFormat ? "crc" : "newc") + ", " +
                        CountText(members, "member", "members");
    return piece;
}
