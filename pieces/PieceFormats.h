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
};

const std::vector<PieceFormat>& PieceFormats();
