// The table of formats that the recogniser knows: for each, the bytes that every piece of it
// holds at a fixed place (its signature), and the reader that checks a candidate.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Piece.h"

struct PieceFormat {
    const char* type;         // the name kelto-cli prints: "gzip", "tar", ...
    std::string_view anchor;  // bytes that every piece of the format holds (at least 2)
    LONGLONG anchorOffset;    // where they lie, counted from the piece's start
    std::optional<Piece> (*read)(const PieceSource& source, LONGLONG start);
    // Optional, for an anchor that is common in other data: a look at the bytes around it in the
    // scan's own buffer (`before` of them before `anchor`, `after` from it on) that sends most
    // such places back before the reader reads anything. True: the reader is asked.
    bool (*plausible)(const unsigned char* anchor, std::size_t before, std::size_t after) = nullptr;
};

const std::vector<PieceFormat>& PieceFormats();
