// lzop: a magic of 9 bytes, a header (versions, method, level, flags, mode, times and name) with
// its Adler-32 or CRC-32, then blocks, each its uncompressed and compressed sizes, the checksums
// its flags ask for (of the uncompressed data, and of the compressed data when it is smaller),
// and the data; a block whose uncompressed size is 0 ends the stream. Every checksum is checked
// through liblzo2, which also decodes each compressed block (LZO1X, as lzop's methods 1 to 3
// write it) to the uncompressed size its block says. Blocks hold at most 64 MiB, as lzop
// writes them. Headers with an extra field, or flags lzop does not define, are not recognised.
// Streams that follow each other without a gap (lzop -c of several files) form one piece.
#include <lzo/lzo1x.h>

#include <cstring>
#include <vector>

#include "PieceReaders.h"

namespace {

constexpr std::uint32_t kAdler32Data = 0x1, kAdler32Compressed = 0x2, kExtraField = 0x40, kCrc32Data = 0x100,
                        kCrc32Compressed = 0x200, kFilter = 0x800, kHeaderCrc32 = 0x1000;
constexpr std::uint32_t kReservedFlags = 0x000fc000;
constexpr std::uint32_t kLargestBlock = 64u << 20;

bool LzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// The length of the lzop stream at `start`, or 0 when none is whole there; `blocks` counts its
// blocks.
LONGLONG ReadStream(const PieceSource& source, LONGLONG start, LONGLONG& blocks) {
    static const unsigned char kMagic[9] = {0x89, 'L', 'Z', 'O', 0, '\r', '\n', 0x1a, '\n'};
    // The longest header: the fixed fields (25 bytes after the magic with a filter) and a name
    // of up to 255 bytes, then its checksum.
    unsigned char header[9 + 25 + 255 + 4];
    const std::size_t got = source.Read(start, header, sizeof header);
    if (got < 9 + 17 || std::memcmp(header, kMagic, 9) != 0 || !LzoReady()) return 0;
    const unsigned version = Be16(header + 9);
    std::size_t at = 13;
    if (version < 0x0900) return 0;
    if (version >= 0x0940) at += 2;  // the version needed to extract
    const unsigned method = header[at++];
    if (version >= 0x0940) ++at;  // the level
    if (method < 1 || method > 3) return 0;
    const std::uint32_t flags = Be32(header + at);
    at += 4;
    if ((flags & kReservedFlags) != 0 || (flags & kExtraField) != 0) return 0;
    if (flags & kFilter) at += 4;
    at += 8;  // mode and the low half of the time
    if (version >= 0x0940) at += 4;
    if (at + 1 > got) return 0;
    const std::size_t nameLength = header[at++];
    if (at + nameLength + 4 > got) return 0;
    at += nameLength;
    const lzo_uint32_t headerCheck = (flags & kHeaderCrc32) ? lzo_crc32(0, header + 9, at - 9) : lzo_adler32(1, header + 9, at - 9);
    if (headerCheck != Be32(header + at)) return 0;
    LONGLONG position = start + static_cast<LONGLONG>(at) + 4;

    static thread_local std::vector<unsigned char> compressed, uncompressed;
    LONGLONG streamBlocks = 0;
    for (;;) {
        if (source.Stopped()) return 0;
        unsigned char sizes[8];
        if (!source.ReadExactly(position, sizes, 4)) return 0;
        const std::uint32_t uncompressedSize = Be32(sizes);
        if (uncompressedSize == 0) {
            position += 4;
            break;
        }
        if (!source.ReadExactly(position + 4, sizes + 4, 4)) return 0;
        const std::uint32_t compressedSize = Be32(sizes + 4);
        if (uncompressedSize > kLargestBlock || compressedSize == 0 || compressedSize > uncompressedSize) return 0;
        position += 8;
        const bool stored = compressedSize == uncompressedSize;
        const int checks = ((flags & kAdler32Data) != 0) + ((flags & kCrc32Data) != 0) +
                           (stored ? 0 : ((flags & kAdler32Compressed) != 0) + ((flags & kCrc32Compressed) != 0));
        unsigned char checksums[16];
        if (!source.ReadExactly(position, checksums, static_cast<std::size_t>(checks) * 4)) return 0;
        position += checks * 4;
        if (compressedSize > source.Size() - position) return 0;
        compressed.resize(compressedSize);
        if (!source.ReadExactly(position, compressed.data(), compressedSize)) return 0;
        position += compressedSize;
        const unsigned char* data = compressed.data();
        const unsigned char* check = checksums;
        if (!stored) {
            // The checksums of the uncompressed data come first, then those of the compressed.
            const unsigned char* compressedCheck = checksums + (((flags & kAdler32Data) != 0) + ((flags & kCrc32Data) != 0)) * 4;
            if ((flags & kAdler32Compressed) && lzo_adler32(1, data, compressedSize) != Be32(compressedCheck)) return 0;
            if (flags & kAdler32Compressed) compressedCheck += 4;
            if ((flags & kCrc32Compressed) && lzo_crc32(0, data, compressedSize) != Be32(compressedCheck)) return 0;
            uncompressed.resize(uncompressedSize);
            lzo_uint length = uncompressedSize;
            if (lzo1x_decompress_safe(data, compressedSize, uncompressed.data(), &length, nullptr) != LZO_E_OK ||
                length != uncompressedSize) {
                return 0;
            }
            if (!source.Decoded(uncompressedSize)) return 0;
            data = uncompressed.data();
        }
        if ((flags & kAdler32Data) && lzo_adler32(1, data, uncompressedSize) != Be32(check)) return 0;
        if (flags & kAdler32Data) check += 4;
        if ((flags & kCrc32Data) && lzo_crc32(0, data, uncompressedSize) != Be32(check)) return 0;
        ++streamBlocks;
    }
    blocks += streamBlocks;
    return position - start;
}

}  // namespace

std::optional<Piece> ReadLzop(const PieceSource& source, LONGLONG start) {
    Piece piece;
    LONGLONG streams = 0, blocks = 0;
    const LONGLONG length =
        ReadMemberRun(source, start, [&](LONGLONG at) { return ReadStream(source, at, blocks); }, piece, streams);
    if (streams == 0) return std::nullopt;
    piece.start = start;
    piece.length = length;
    piece.type = "lzop";
    piece.end = PieceEnd::EndMarker;
    piece.description = "lzop, " + CountText(streams, "stream", "streams") + ", " + CountText(blocks, "block", "blocks");
    return piece;
}
