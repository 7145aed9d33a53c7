// Decoding with liblzma for the readers of xz, lzip and LZMA-alone streams.
#pragma once

#include <lzma.h>

#include <cstdint>

#include "Piece.h"

struct LzmaDecoding {
    lzma_ret status = LZMA_OK;  // LZMA_STREAM_END when the stream ended whole
    LONGLONG consumed = 0;      // the bytes of the file it took
    std::uint64_t decoded = 0;  // the bytes it gave
};

// Runs `stream` (a decoder made for it, which this ends) over the file's bytes from `start`,
// read through `source` and its output charged to the walk, until the stream ends, fails, the
// file ends or the walk may not go on.
LzmaDecoding DecodeLzma(const PieceSource& source, LONGLONG start, lzma_stream& stream);
