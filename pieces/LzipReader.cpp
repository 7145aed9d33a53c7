// lzip: members of "LZIP", version 1, a coded dictionary size, LZMA data, and a trailer of the
// data's CRC-32, its size and the member's size (8 bytes each, little-endian, the member's size
// counting header and trailer). liblzma's lzip decoder decodes one member and checks the CRC-32
// and both sizes; the member ends where it stopped, which the trailer's member size must say
// too. Members that follow each other without a gap (lzip of several files, or a multimember
// file) form one piece.
#include <lzma.h>

#include <vector>

#include "LzmaDecode.h"
#include "PieceReaders.h"

namespace {

// The length of the lzip member at `start`, or 0 when none is whole there.
LONGLONG ReadMember(const PieceSource& source, LONGLONG start) {
    unsigned char header[6];
    if (!source.ReadExactly(start, header, sizeof header) || Le32(header) != 0x50495a4c || header[4] != 1) return 0;
    // The dictionary: 2^(low 5 bits) less sixteenths of it, from 4 KiB up; at most 256 MiB
    // here, so that the scan's memory stays bounded.
    const unsigned exponent = header[5] & 0x1f;
    if (exponent < 12 || exponent > 28) return 0;
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_lzip_decoder(&stream, 300ull << 20, 0) != LZMA_OK) return 0;
    const LzmaDecoding decoding = DecodeLzma(source, start, stream);
    const LONGLONG consumed = decoding.consumed;
    const lzma_ret status = decoding.status;
    if (status != LZMA_STREAM_END || consumed < 26) return 0;
    unsigned char memberSize[8];
    if (!source.ReadExactly(start + consumed - 8, memberSize, sizeof memberSize)) return 0;
    return Le64(memberSize) == static_cast<std::uint64_t>(consumed) ? consumed : 0;
}

}  // namespace

std::optional<Piece> ReadLzip(const PieceSource& source, LONGLONG start) {
    Piece piece;
    LONGLONG count = 0;
    const LONGLONG length = ReadMemberRun(source, start, [&](LONGLONG at) { return ReadMember(source, at); }, piece, count);
    if (count == 0) return std::nullopt;
    piece.start = start;
    piece.length = length;
    piece.type = "lzip";
    piece.end = PieceEnd::Decoded;
    piece.description = "lzip, " + CountText(count, "member", "members");
    return piece;
}
