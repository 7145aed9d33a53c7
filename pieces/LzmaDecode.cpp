// Decoding with liblzma.
#include "LzmaDecode.h"

#include <vector>

LzmaDecoding DecodeLzma(const PieceSource& source, LONGLONG start, lzma_stream& stream) {
    static thread_local std::vector<unsigned char> input(65536), output(262144);
    LzmaDecoding decoding;
    while (decoding.status == LZMA_OK) {
        if (stream.avail_in == 0) {
            // The buffer is used up here, so start + consumed is the next unread byte.
            const std::size_t got = source.Read(start + decoding.consumed, input.data(), input.size());
            // The status is still LZMA_OK here, so callers that require LZMA_STREAM_END reject a
            // stream cut short.
            if (got == 0) break;
            stream.next_in = input.data();
            stream.avail_in = got;
        }
        stream.next_out = output.data();
        stream.avail_out = output.size();
        const std::size_t before = stream.avail_in;
        decoding.status = lzma_code(&stream, LZMA_RUN);
        // Only bytes the decoder took count: 65536 before and 100 left add 65436, which keeps data
        // after the stream's end out of its length.
        decoding.consumed += static_cast<LONGLONG>(before - stream.avail_in);
        if (!source.Decoded(output.size() - stream.avail_out)) break;
    }
    decoding.decoded = stream.total_out;
    lzma_end(&stream);
    return decoding;
}
