// zstd: frames of magic 28 b5 2f fd, a frame header, blocks (the last one marked) and an
// optional content checksum. libzstd decodes the frame, which checks every field of the header
// and of each block and the content checksum when the frame has one; it reports the frame's end
// exactly, so the bytes it took are the frame's length. Frames that follow each other without a
// gap (concatenated .zst files, or streams compressed frame by frame) form one piece.
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_WINDOWLOG_LIMIT_DEFAULT
#include <zstd.h>

#include <memory>
#include <vector>

#include "PieceReaders.h"

namespace {

LONGLONG ReadFrame(const PieceSource& source, LONGLONG start, ZSTD_DCtx* context) {
    unsigned char magic[4];
    if (!source.ReadExactly(start, magic, sizeof magic) || Le32(magic) != 0xFD2FB528u) return 0;
    ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
    static thread_local std::vector<unsigned char> input(65536), output(ZSTD_DStreamOutSize());
    LONGLONG consumed = 0;
    ZSTD_inBuffer in{input.data(), 0, 0};
    for (;;) {
        if (in.pos == in.size) {
            const std::size_t got = source.Read(start + consumed, input.data(), input.size());
            if (got == 0) return 0;  // cut short
            in = ZSTD_inBuffer{input.data(), got, 0};
        }
        ZSTD_outBuffer out{output.data(), output.size(), 0};
        const std::size_t before = in.pos;
        const std::size_t result = ZSTD_decompressStream(context, &out, &in);
        consumed += static_cast<LONGLONG>(in.pos - before);
        if (ZSTD_isError(result) || !source.Decoded(out.pos)) return 0;
        if (result == 0) return consumed;  // the frame is complete and flushed
    }
}

}  // namespace

std::optional<Piece> ReadZstd(const PieceSource& source, LONGLONG start) {
    // One decoder for the scan: a candidate costs no allocation of its own.
    static thread_local const std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> decoder(ZSTD_createDCtx(), ZSTD_freeDCtx);
    ZSTD_DCtx* context = decoder.get();
    if (!context) return std::nullopt;
    // Windows up to 128 MiB, the most that zstd itself decodes without --long: the window is
    // memory the decoder takes, and the scan's memory stays bounded. Frames with larger windows
    // are not recognised.
    ZSTD_DCtx_reset(context, ZSTD_reset_session_and_parameters);
    ZSTD_DCtx_setParameter(context, ZSTD_d_windowLogMax, ZSTD_WINDOWLOG_LIMIT_DEFAULT);
    Piece piece;
    LONGLONG count = 0;
    piece.length = ReadMemberRun(source, start, [&](LONGLONG position) { return ReadFrame(source, position, context); },
                                 piece, count);
    if (piece.length == 0) return std::nullopt;
    piece.start = start;
    piece.type = "zstd";
    piece.end = PieceEnd::Decoded;
    piece.description = "zstd, " + CountText(count, "frame", "frames");
    return piece;
}
