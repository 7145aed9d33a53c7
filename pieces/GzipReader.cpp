// gzip: a 10-byte header (1f 8b, method 8 = deflate, flags without reserved bits), its optional
// fields (extra, name, comment, header CRC-16, which is checked when present), a raw deflate
// stream, and an 8-byte trailer: the CRC-32 and the length mod 2^32 of the uncompressed data.
// The length comes from inflating the stream with zlib: deflate marks its own last block, and
// zlib says how many input bytes it took. The trailer must then match what was inflated, so a
// member with a broken stream or a broken trailer is no piece. Members that follow each other
// without a gap (gzip writes them so for concatenated files) form one piece.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr unsigned kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;

// Reads a zero-terminated field at `position` (at most 64 KiB), advancing past its terminator;
// `text` (optional) receives it. The name is kept only for the first member's description.
bool ReadZeroTerminated(const PieceSource& source, LONGLONG& position, std::string* text, uLong& crc) {
    char buffer[512];
    for (LONGLONG limit = position + 65536; position < limit;) {
        const std::size_t got = source.Read(position, buffer, sizeof buffer);
        if (got == 0) return false;
        const void* end = std::memchr(buffer, 0, got);
        const std::size_t used = end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer) + 1 : got;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(used));
        if (text) text->append(buffer, end ? used - 1 : used);
        position += static_cast<LONGLONG>(used);
        if (end) return true;
    }
    return false;
}

// One member at `start`: its length, or 0. `name` receives the original name of the first.
LONGLONG ReadMember(const PieceSource& source, LONGLONG start, std::string* name) {
    unsigned char header[10];
    if (!source.ReadExactly(start, header, sizeof header)) return 0;
    if (header[0] != 0x1f || header[1] != 0x8b || header[2] != 8 || (header[3] & 0xe0) != 0) return 0;
    const unsigned flags = header[3];
    uLong headerCrc = crc32(0, header, sizeof header);
    LONGLONG position = start + 10;
    if (flags & kFlagExtra) {
        unsigned char sizeBytes[2];
        if (!source.ReadExactly(position, sizeBytes, 2)) return 0;
        headerCrc = crc32(headerCrc, sizeBytes, 2);
        std::vector<unsigned char> extra(Le16(sizeBytes));
        if (!source.ReadExactly(position + 2, extra.data(), extra.size())) return 0;
        headerCrc = crc32(headerCrc, extra.data(), static_cast<uInt>(extra.size()));
        position += 2 + static_cast<LONGLONG>(extra.size());
    }
    std::string originalName;
    if ((flags & kFlagName) && !ReadZeroTerminated(source, position, name ? &originalName : nullptr, headerCrc)) return 0;
    if ((flags & kFlagComment) && !ReadZeroTerminated(source, position, nullptr, headerCrc)) return 0;
    if (flags & kFlagHeaderCrc) {
        unsigned char crcBytes[2];
        if (!source.ReadExactly(position, crcBytes, 2) || Le16(crcBytes) != (headerCrc & 0xffff)) return 0;
        position += 2;
    }

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return 0;
    static thread_local std::vector<unsigned char> input(65536), output(65536);
    uLong dataCrc = crc32(0, nullptr, 0);
    uLong dataLength = 0;
    int status = Z_OK;
    LONGLONG consumed = 0;
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            const std::size_t got = source.Read(position + consumed, input.data(), input.size());
            if (got == 0) break;  // cut short at the file's end
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(got);
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        const uInt before = stream.avail_in;
        status = inflate(&stream, Z_NO_FLUSH);
        consumed += before - stream.avail_in;
        const uInt produced = static_cast<uInt>(output.size()) - stream.avail_out;
        dataCrc = crc32(dataCrc, output.data(), produced);
        dataLength += produced;
        if (!source.Decoded(produced)) break;
        if (status == Z_BUF_ERROR && stream.avail_in == 0) status = Z_OK;  // wants more input
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return 0;
    position += consumed;
    unsigned char trailer[8];
    if (!source.ReadExactly(position, trailer, sizeof trailer)) return 0;
    if (Le32(trailer) != (dataCrc & 0xffffffffu) || Le32(trailer + 4) != (dataLength & 0xffffffffu)) return 0;
    if (name) *name = originalName;
    return position + 8 - start;
}

}  // namespace

std::optional<Piece> ReadGzip(const PieceSource& source, LONGLONG start) {
    Piece piece;
    std::string name;
    bool first = true;
    LONGLONG count = 0;
    piece.length = ReadMemberRun(source, start, [&](LONGLONG position) {
        const LONGLONG length = ReadMember(source, position, first ? &name : nullptr);
        first = false;
        return length;
    }, piece, count);
    if (piece.length == 0) return std::nullopt;
    piece.start = start;
    piece.type = "gzip";
    piece.end = PieceEnd::Decoded;
    piece.description = "gzip, deflate, ";
    if (!name.empty()) piece.description += "original name " + name + ", ";
    piece.description += CountText(count, "member", "members");
    return piece;
}
