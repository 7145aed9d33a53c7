// xz: a stream header (magic, flags, CRC-32), blocks, an index and a stream footer (CRC-32,
// backward size, the same flags, "YZ"). liblzma decodes the stream and checks all of these
// CRCs, the index against the blocks and each block's own check; it stops right after the
// footer, so the bytes it took are the stream's length. Zero stream padding after a stream
// (a multiple of 4 bytes) belongs to it when another stream follows; streams that follow each
// other form one piece.
#include <lzma.h>

#include <vector>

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

LONGLONG ReadStream(const PieceSource& source, LONGLONG start, unsigned* flags) {
    static const unsigned char kMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0};
    unsigned char header[12];
    if (!source.ReadExactly(start, header, sizeof header)) return 0;
    for (int i = 0; i < 6; ++i) {
        if (header[i] != kMagic[i]) return 0;
    }
    lzma_stream stream = LZMA_STREAM_INIT;
    // A dictionary up to 256 MiB (xz -9 uses 64 MiB); larger streams are not recognised, so that
    // the scan's memory stays bounded.
    if (lzma_stream_decoder(&stream, 256ull << 20, 0) != LZMA_OK) return 0;
    static thread_local std::vector<unsigned char> input(65536), output(262144);
    LONGLONG consumed = 0;
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK) {
        if (stream.avail_in == 0) {
            const std::size_t got = source.Read(start + consumed, input.data(), input.size());
            if (got == 0) break;
            stream.next_in = input.data();
            stream.avail_in = got;
        }
        stream.next_out = output.data();
        stream.avail_out = output.size();
        const std::size_t before = stream.avail_in;
        status = lzma_code(&stream, LZMA_RUN);
        consumed += static_cast<LONGLONG>(before - stream.avail_in);
        if (!source.Decoded(output.size() - stream.avail_out)) break;
    }
    lzma_end(&stream);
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
