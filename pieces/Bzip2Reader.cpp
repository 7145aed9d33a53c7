// bzip2: "BZh" and the block size digit 1-9, then blocks (each with its CRC) and the stream's
// end marker with the combined CRC. bzip2 packs its blocks bit by bit, so the only way to find
// where a stream ends is to decode it: libbz2 does, checks every block's CRC and the combined
// one, and says how many input bytes the stream took (the last byte padded with zero bits).
// Streams that follow each other without a gap (pbzip2 writes one per block) form one piece.
#include <bzlib.h>

#include <vector>

#include "PieceReaders.h"

namespace {

LONGLONG ReadStream(const PieceSource& source, LONGLONG start, int* blockSize) {
    unsigned char header[4];
    if (!source.ReadExactly(start, header, sizeof header)) return 0;
    if (header[0] != 'B' || header[1] != 'Z' || header[2] != 'h' || header[3] < '1' || header[3] > '9') return 0;
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return 0;
    static thread_local std::vector<char> input(65536), output(262144);
    LONGLONG consumed = 0;
    int status = BZ_OK;
    while (status == BZ_OK) {
        if (stream.avail_in == 0) {
            const std::size_t got = source.Read(start + consumed, input.data(), input.size());
            if (got == 0) break;
            stream.next_in = input.data();
            stream.avail_in = static_cast<unsigned>(got);
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<unsigned>(output.size());
        const unsigned before = stream.avail_in;
        status = BZ2_bzDecompress(&stream);
        consumed += before - stream.avail_in;
        if (!source.Decoded(output.size() - stream.avail_out)) break;
    }
    BZ2_bzDecompressEnd(&stream);
    if (status != BZ_STREAM_END) return 0;
    if (blockSize) *blockSize = header[3] - '0';
    return consumed;
}

}  // namespace

std::optional<Piece> ReadBzip2(const PieceSource& source, LONGLONG start) {
    Piece piece;
    int blockSize = 0;
    LONGLONG count = 0;
    piece.length = ReadMemberRun(source, start, [&](LONGLONG position) {
        return ReadStream(source, position, count == 0 ? &blockSize : nullptr);
    }, piece, count);
    if (piece.length == 0) return std::nullopt;
    piece.start = start;
    piece.type = "bzip2";
    piece.end = PieceEnd::Decoded;
    piece.description = "bzip2, block size " + std::to_string(blockSize * 100) + "k, " +
                        CountText(count, "stream", "streams");
    return piece;
}
