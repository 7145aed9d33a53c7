// 7z: a 32-byte signature header (the signature, the format version, and the start header with
// its CRC-32: the next header's offset, size and CRC-32). The archive ends after the next
// header, which the start header places; both CRCs must hold, and the next header must begin
// with the id of a header or an encoded header.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "PieceReaders.h"

std::optional<Piece> ReadSevenZip(const PieceSource& source, LONGLONG start) {
    static const unsigned char kSignature[6] = {'7', 'z', 0xbc, 0xaf, 0x27, 0x1c};
    unsigned char header[32];
    if (!source.ReadExactly(start, header, sizeof header)) return std::nullopt;
    for (int i = 0; i < 6; ++i) {
        if (header[i] != kSignature[i]) return std::nullopt;
    }
    if (header[6] != 0 || crc32(0, header + 12, 20) != Le32(header + 8)) return std::nullopt;
    const std::uint64_t nextOffset = Le64(header + 12), nextSize = Le64(header + 20);
    const std::uint64_t room = static_cast<std::uint64_t>(source.Size() - start - 32);
    if (nextSize == 0 || nextOffset > room || nextSize > room - nextOffset) return std::nullopt;
    const LONGLONG nextStart = start + 32 + static_cast<LONGLONG>(nextOffset);
    std::vector<unsigned char> buffer(65536);
    uLong crc = crc32(0, nullptr, 0);
    unsigned char firstByte = 0;
    for (std::uint64_t done = 0; done < nextSize;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), nextSize - done));
        if (!source.ReadExactly(nextStart + static_cast<LONGLONG>(done), buffer.data(), wanted)) return std::nullopt;
        if (done == 0) firstByte = buffer[0];
        crc = crc32(crc, buffer.data(), static_cast<uInt>(wanted));
        done += wanted;
    }
    if (crc != Le32(header + 28) || (firstByte != 0x01 && firstByte != 0x17)) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = 32 + static_cast<LONGLONG>(nextOffset + nextSize);
    piece.type = "7z";
    piece.end = PieceEnd::Header;
    piece.description = "7z, version 0." + std::to_string(header[7]) +
                        (firstByte == 0x17 ? ", encoded header" : ", plain header");
    return piece;
}
