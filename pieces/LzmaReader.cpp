// LZMA-alone (.lzma, from lzma_alone, xz --format=lzma, 7-Zip): a 13-byte header (the properties
// byte, the dictionary size, the uncompressed size or all ones when unknown) and LZMA data with no
// check of its own. The scan anchors on the properties that every common encoder writes (lc=3,
// lp=0, pb=2: 0x5d) and the two low bytes of a dictionary of 64 KiB or more (zero); the header is
// believed when the dictionary is 2^n or 2^n + 2^(n-1) (as encoders write it), at most 256 MiB,
// the size is unknown or under 256 GiB, and the range coder's first code is not zero. liblzma's
// alone decoder then decodes to the known size or to the end marker, the range coder finished
// exactly there; the stream ends where it stopped. Decoding random data fails within a few bytes.
#include <lzma.h>

#include <vector>

#include "LzmaDecode.h"
#include "PieceReaders.h"

namespace {

bool EncoderDictionary(std::uint32_t size) {
    if (size < 4096 || size > (256u << 20)) return false;
    const std::uint32_t top = 1u << (31 - __builtin_clz(size));
    return size == top || size == top + top / 2;
}

// The header's dictionary and size fields as encoders write them, and the start of the range
// coder's data after them: a zero byte, then a code that is not zero. (A code of zero is what a
// stream of a few zero bytes starts with, and what zero-filled tables in programs hold after
// 0x5d 00 00: such streams "decode", and are no piece anybody made.)
constexpr std::size_t kHeaderAndCode = 18;
bool EncoderHeader(const unsigned char* header) {
    const std::uint64_t size = Le64(header + 5);
    return EncoderDictionary(Le32(header + 1)) && (size == ~0ull || (size != 0 && size < (1ull << 38))) &&
           header[13] == 0 && Le32(header + 14) != 0;
}

}  // namespace

bool PlausibleLzma(const unsigned char* anchor, std::size_t, std::size_t after) {
    return after < kHeaderAndCode || EncoderHeader(anchor);
}

std::optional<Piece> ReadLzma(const PieceSource& source, LONGLONG start) {
    unsigned char header[kHeaderAndCode];
    if (!source.ReadExactly(start, header, sizeof header) || header[0] != 0x5d) return std::nullopt;
    const std::uint32_t dictionary = Le32(header + 1);
    const std::uint64_t size = Le64(header + 5);
    const bool sizeKnown = size != ~0ull;
    if (!EncoderHeader(header)) return std::nullopt;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&stream, 300ull << 20) != LZMA_OK) return std::nullopt;
    const LzmaDecoding decoding = DecodeLzma(source, start, stream);
    if (decoding.status != LZMA_STREAM_END || (sizeKnown && decoding.decoded != size)) return std::nullopt;
    Piece piece;
    piece.start = start;
    piece.length = decoding.consumed;
    piece.type = "lzma";
    piece.end = PieceEnd::Decoded;
    const bool mebibytes = dictionary % (1u << 20) == 0;
    piece.description = "lzma, dictionary " + std::to_string(dictionary >> (mebibytes ? 20 : 10)) +
                        (mebibytes ? " MiB, " : " KiB, ") +
                        (sizeKnown ? "size in the header" : "end marker");
    return piece;
}
