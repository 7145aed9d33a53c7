// lz4 frames: magic 04 22 4d 18, a frame descriptor with its own checksum byte, blocks with
// their sizes, an end mark of four zero bytes and an optional content checksum. liblz4's frame
// decoder checks the descriptor's checksum and the block sizes and says when the frame ends;
// the bytes it took are the frame's length. Frames that follow each other form one piece.
#include <lz4frame.h>

#include <memory>
#include <vector>

#include "PieceReaders.h"

namespace {

LONGLONG ReadFrame(const PieceSource& source, LONGLONG start, LZ4F_dctx* context) {
    unsigned char magic[4];
    if (!source.ReadExactly(start, magic, sizeof magic) || Le32(magic) != 0x184D2204u) return 0;
    LZ4F_resetDecompressionContext(context);
    static thread_local std::vector<unsigned char> input(65536), output(4 << 20);
    LONGLONG consumed = 0;
    std::size_t inputSize = 0, inputUsed = 0;
    for (;;) {
        if (inputUsed == inputSize) {
            inputSize = source.Read(start + consumed, input.data(), input.size());
            inputUsed = 0;
            if (inputSize == 0) return 0;  // cut short
        }
        std::size_t outSize = output.size();
        std::size_t inSize = inputSize - inputUsed;
        const std::size_t hint = LZ4F_decompress(context, output.data(), &outSize, input.data() + inputUsed, &inSize, nullptr);
        inputUsed += inSize;
        consumed += static_cast<LONGLONG>(inSize);
        if (LZ4F_isError(hint) || !source.Decoded(outSize)) return 0;
        if (hint == 0) return consumed;
    }
}

}  // namespace

std::optional<Piece> ReadLz4(const PieceSource& source, LONGLONG start) {
    // One decoder for the scan: a candidate costs no allocation of its own.
    static thread_local const std::unique_ptr<LZ4F_dctx, LZ4F_errorCode_t (*)(LZ4F_dctx*)> decoder(
        [] {
            LZ4F_dctx* created = nullptr;
            return LZ4F_isError(LZ4F_createDecompressionContext(&created, LZ4F_VERSION)) ? nullptr : created;
        }(),
        LZ4F_freeDecompressionContext);
    LZ4F_dctx* context = decoder.get();
    if (!context) return std::nullopt;
    Piece piece;
    LONGLONG count = 0;
    piece.length = ReadMemberRun(source, start, [&](LONGLONG position) { return ReadFrame(source, position, context); },
                                 piece, count);
    if (piece.length == 0) return std::nullopt;
    piece.start = start;
    piece.type = "lz4";
    piece.end = PieceEnd::Decoded;
    piece.description = "lz4, " + CountText(count, "frame", "frames");
    return piece;
}
