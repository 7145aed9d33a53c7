// gzip: a 10-byte header (1f 8b, method 8 = deflate, flags without reserved bits), its optional
// fields (extra, name, comment, header CRC-16, which is checked when present), a raw deflate
// stream, and an 8-byte trailer: the CRC-32 and the length mod 2^32 of the uncompressed data.
// The length comes from inflating the stream with zlib: deflate marks its own last block, and
// zlib says how many input bytes it took. The trailer must then match what was inflated, so a
// member with a broken stream or a broken trailer is no piece. Members that follow each other
// without a gap (gzip writes them so for concatenated files) form one piece.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr unsigned kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;

// The bytes of one walk, read ahead through one buffer: the members of a run, their headers,
// data and trailers, are taken from it in order, so that a run of small members costs a read of
// each buffer, not a few reads of each member.
class Input {
public:
    explicit Input(const PieceSource& source) : m_source(source) {}

    // The bytes from `at` on that are at hand, reading `wanted` bytes from there when none are
    // (a walk reads no more than its reader asks for); none at the file's end.
    const unsigned char* At(LONGLONG at, std::size_t& available, std::size_t wanted = kSize) {
        if (at < m_offset || at >= m_offset + static_cast<LONGLONG>(m_size)) {
            m_offset = at;
            m_size = m_source.Read(at, m_buffer.data(), std::min(wanted, kSize));
        }
        available = static_cast<std::size_t>(m_offset + static_cast<LONGLONG>(m_size) - at);
        return m_buffer.data() + (at - m_offset);
    }

    // Copies the `count` bytes at `at` to `out`; false when the file ends first.
    bool Copy(LONGLONG at, unsigned char* out, std::size_t count) {
        while (count > 0) {
            std::size_t available = 0;
            const unsigned char* bytes = At(at, available, count);
            if (available == 0) return false;
            const std::size_t part = std::min(available, count);
            std::memcpy(out, bytes, part);
            out += part;
            at += static_cast<LONGLONG>(part);
            count -= part;
        }
        return true;
    }

    static constexpr std::size_t kSize = 65536;

private:
    const PieceSource& m_source;
    // One buffer for every walk of the scan; a walk reads its own bytes into it.
    static thread_local std::vector<unsigned char> m_buffer;
    LONGLONG m_offset = 0;
    std::size_t m_size = 0;
};
thread_local std::vector<unsigned char> Input::m_buffer(Input::kSize);

// One inflater for the scan, reset for each member: a member costs no allocation of its own.
struct Inflater {
    z_stream stream{};
    bool ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

// Passes a field of `count` bytes at `position` into the header's CRC.
bool SkipField(Input& input, LONGLONG& position, LONGLONG count, uLong& crc) {
    while (count > 0) {
        std::size_t available = 0;
        const unsigned char* bytes = input.At(position, available, static_cast<std::size_t>(std::min<LONGLONG>(count, Input::kSize)));
        if (available == 0) return false;
        const std::size_t used = static_cast<std::size_t>(std::min<LONGLONG>(static_cast<LONGLONG>(available), count));
        crc = crc32(crc, bytes, static_cast<uInt>(used));
        position += static_cast<LONGLONG>(used);
        count -= static_cast<LONGLONG>(used);
    }
    return true;
}

// Reads a zero-terminated field at `position` (at most 64 KiB), advancing past its terminator;
// `text` (optional) receives it. The name is kept only for the first member's description.
bool ReadZeroTerminated(Input& input, LONGLONG& position, std::string* text, uLong& crc) {
    for (const LONGLONG limit = position + 65536; position < limit;) {
        std::size_t available = 0;
        const unsigned char* bytes = input.At(position, available, 512);
        if (available == 0) return false;
        available = static_cast<std::size_t>(std::min<LONGLONG>(static_cast<LONGLONG>(available), limit - position));
        const void* end = std::memchr(bytes, 0, available);
        const std::size_t used = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - bytes) + 1 : available;
        crc = crc32(crc, bytes, static_cast<uInt>(used));
        if (text) text->append(reinterpret_cast<const char*>(bytes), end ? used - 1 : used);
        position += static_cast<LONGLONG>(used);
        if (end) return true;
    }
    return false;
}

// One member at `start`: its length, or 0. `name` receives the original name of the first.
LONGLONG ReadMember(const PieceSource& source, Input& input, LONGLONG start, std::string* name) {
    unsigned char header[10];
    if (!input.Copy(start, header, sizeof header)) return 0;
    if (header[0] != 0x1f || header[1] != 0x8b || header[2] != 8 || (header[3] & 0xe0) != 0) return 0;
    const unsigned flags = header[3];
    uLong headerCrc = crc32(0, header, sizeof header);
    LONGLONG position = start + 10;
    if (flags & kFlagExtra) {
        unsigned char sizeBytes[2];
        if (!input.Copy(position, sizeBytes, 2)) return 0;
        headerCrc = crc32(headerCrc, sizeBytes, 2);
        position += 2;
        if (!SkipField(input, position, Le16(sizeBytes), headerCrc)) return 0;
    }
    std::string originalName;
    if ((flags & kFlagName) && !ReadZeroTerminated(input, position, name ? &originalName : nullptr, headerCrc)) return 0;
    if ((flags & kFlagComment) && !ReadZeroTerminated(input, position, nullptr, headerCrc)) return 0;
    if (flags & kFlagHeaderCrc) {
        unsigned char crcBytes[2];
        if (!input.Copy(position, crcBytes, 2) || Le16(crcBytes) != (headerCrc & 0xffff)) return 0;
        position += 2;
    }

    static thread_local Inflater inflater;
    if (!inflater.ready || inflateReset(&inflater.stream) != Z_OK) return 0;
    z_stream& stream = inflater.stream;
    static thread_local std::vector<unsigned char> output(65536);
    uLong dataCrc = crc32(0, nullptr, 0);
    uLong dataLength = 0;
    int status = Z_OK;
    LONGLONG consumed = 0;
    stream.avail_in = 0;
    while (status == Z_OK) {
        if (stream.avail_in == 0) {
            std::size_t available = 0;
            const unsigned char* bytes = input.At(position + consumed, available);
            if (available == 0) break;  // cut short at the file's end
            stream.next_in = const_cast<Bytef*>(bytes);
            stream.avail_in = static_cast<uInt>(available);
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
    stream.avail_in = 0;
    if (status != Z_STREAM_END) return 0;
    position += consumed;
    unsigned char trailer[8];
    if (!input.Copy(position, trailer, sizeof trailer)) return 0;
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
    Input input(source);
    piece.length = ReadMemberRun(source, start, [&](LONGLONG position) {
        const LONGLONG length = ReadMember(source, input, position, first ? &name : nullptr);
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
