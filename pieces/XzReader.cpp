// xz: a stream header (magic, flags, CRC-32), blocks, an index and a stream footer (CRC-32,
// backward size, the same flags, "YZ"). liblzma decodes the stream and checks all of these
// CRCs, the index against the blocks and each block's own check; it stops right after the
// footer, so the bytes it took are the stream's length. Zero stream padding after a stream
// (a multiple of 4 bytes) belongs to it when another stream follows; streams that follow each
// other form one piece.
#include <lzma.h>

#include <cstdlib>
#include <vector>

#include "LzmaDecode.h"
#include "PieceReaders.h"

namespace {

const char* CheckName(unsigned flags) {
    switch (flags & 0x0f) {
        case 0x00: return "no check";
        case 0x01: return "CRC-32";
        case 0x04: return "CRC-64";
        case 0x0a: return "SHA-256";
        default: return "unknown check";
    }
}

// Walks the stream at `start` as far as it can without decoding: the stream header, then for
// each block its header (by liblzma's own parser, which checks its CRC-32 and its filters) and
// the LZMA2 chunks of its data (each a control byte and big-endian sizes, so the walk steps from
// one to the next), the block padding and the check, up to the index. False only where liblzma's
// decoder would refuse the stream as well: a field that it checks does not hold, or the file
// ends first. A stream cut short (a package whose copy stopped halfway, followed by other bytes)
// is then refused without decoding all of it up to the cut. True where the walk cannot tell:
// at the index, whose checks it leaves to the decoder, or at a block whose last filter is not
// LZMA2.
//
// The rules for the chunks are those of every liblzma version: the first chunk resets the
// dictionary (control 1 or at least E0), an LZMA chunk that keeps the properties (80 to BF)
// follows one that set them (C0 and up), a properties byte is at most 224, controls 3 to 7F do
// not occur; an LZMA chunk's data is exactly its compressed size.
bool StructureHolds(const PieceSource& source, LONGLONG start) {
    unsigned char header[LZMA_STREAM_HEADER_SIZE];
    lzma_stream_flags streamFlags;
    if (!source.ReadExactly(start, header, sizeof header) || lzma_stream_header_decode(&streamFlags, header) != LZMA_OK) {
        return false;
    }
    const LONGLONG checkSize = lzma_check_size(streamFlags.check);
    LONGLONG position = start + LZMA_STREAM_HEADER_SIZE;
    while (!source.Stopped()) {
        unsigned char blockHeader[LZMA_BLOCK_HEADER_SIZE_MAX];
        if (!source.ReadExactly(position, blockHeader, 1)) return false;
        if (blockHeader[0] == 0) return true;  // the index
        lzma_filter filters[LZMA_FILTERS_MAX + 1];
        lzma_block block{};
        block.version = 1;
        block.header_size = lzma_block_header_size_decode(blockHeader[0]);
        block.check = streamFlags.check;
        block.filters = filters;
        if (!source.ReadExactly(position, blockHeader, block.header_size)) return false;
        const lzma_ret parsed = lzma_block_header_decode(&block, nullptr, blockHeader);
        if (parsed == LZMA_MEM_ERROR) return true;
        if (parsed != LZMA_OK) return false;
        lzma_vli last = LZMA_VLI_UNKNOWN;
        for (std::size_t i = 0; filters[i].id != LZMA_VLI_UNKNOWN; ++i) {
            last = filters[i].id;
            std::free(filters[i].options);  // liblzma took them with malloc: no allocator was given
        }
        if (last != LZMA_FILTER_LZMA2) return true;
        position += block.header_size;
        const LONGLONG dataStart = position;
        LONGLONG uncompressed = 0;
        bool dictionaryReset = false, properties = false;
        for (;;) {
            unsigned char chunk[6];
            if (!source.ReadExactly(position, chunk, 1)) return false;
            const unsigned control = chunk[0];
            if (control == 0) {
                ++position;
                break;
            }
            if (control >= 0xe0 || control == 1) {
                dictionaryReset = true;
            } else if (!dictionaryReset) {
                return false;
            }
            if (control >= 0x80) {
                const std::size_t head = control >= 0xc0 ? 6 : 5;
                if (!source.ReadExactly(position, chunk, head)) return false;
                if (control >= 0xc0) {
                    if (chunk[5] > 224) return false;
                    properties = true;
                } else if (!properties) {
                    return false;
                }
                uncompressed += static_cast<LONGLONG>((control & 0x1f) << 16) + Be16(chunk + 1) + 1;
                position += static_cast<LONGLONG>(head) + Be16(chunk + 3) + 1;
            } else {
                if (control > 2 || !source.ReadExactly(position, chunk, 3)) return false;
                uncompressed += Be16(chunk + 1) + 1;
                position += 3 + Be16(chunk + 1) + 1;
            }
            if (position >= source.Size()) return false;
        }
        const LONGLONG compressed = position - dataStart;
        if ((block.compressed_size != LZMA_VLI_UNKNOWN && block.compressed_size != static_cast<lzma_vli>(compressed)) ||
            (block.uncompressed_size != LZMA_VLI_UNKNOWN && block.uncompressed_size != static_cast<lzma_vli>(uncompressed))) {
            return false;
        }
        const LONGLONG padding = (4 - compressed % 4) % 4;
        if (padding > 0 && !AllZero(source, position, padding)) return false;
        position += padding + checkSize;
    }
    return false;
}

LONGLONG ReadStream(const PieceSource& source, LONGLONG start, unsigned* flags) {
    static const unsigned char kMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0};
    unsigned char header[12];
    if (!source.ReadExactly(start, header, sizeof header)) return 0;
    for (int i = 0; i < 6; ++i) {
        if (header[i] != kMagic[i]) return 0;
    }
    if (!StructureHolds(source, start)) return 0;
    lzma_stream stream = LZMA_STREAM_INIT;
    // A dictionary up to 256 MiB (xz -9 uses 64 MiB); larger streams are not recognised, so that
    // the scan's memory stays bounded.
    if (lzma_stream_decoder(&stream, 256ull << 20, 0) != LZMA_OK) return 0;
    const LzmaDecoding decoding = DecodeLzma(source, start, stream);
    const LONGLONG consumed = decoding.consumed;
    const lzma_ret status = decoding.status;
    if (status != LZMA_STREAM_END) return 0;
    if (flags) *flags = header[7];
    return consumed;
}

}  // namespace

std::optional<Piece> ReadXz(const PieceSource& source, LONGLONG start) {
    Piece piece;
    unsigned flags = 0;
    LONGLONG count = 0;
    LONGLONG end = start;
    while (!source.Stopped() && !source.EnoughMembers(piece.memberStarts)) {
        // Stream padding between two streams: zero bytes, a multiple of 4.
        LONGLONG padding = 0;
        if (count > 0) {
            unsigned char byte = 0;
            while (padding < 65536 && source.ReadExactly(end + padding, &byte, 1) && byte == 0) ++padding;
            if (padding % 4 != 0) break;
        }
        const LONGLONG length = ReadStream(source, end + padding, count == 0 ? &flags : nullptr);
        if (length == 0) break;
        if (count > 0) piece.memberStarts.push_back(end + padding);
        ++count;
        end += padding + length;
    }
    if (count == 0) return std::nullopt;
    piece.start = start;
    piece.length = end - start;
    piece.type = "xz";
    piece.end = PieceEnd::Decoded;
    piece.description = std::string("xz, ") + CheckName(flags) + ", " + CountText(count, "stream", "streams");
    return piece;
}
