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
    // For anchors that ordinary data holds often (four bytes of an integer): a check of the bytes
    // the scan already holds at the anchor (`available` of them), so that most candidates cost no
    // walk. Optional.
    bool (*plausible)(const unsigned char* bytes, std::size_t available) = nullptr;
};

const std::vector<PieceFormat>& PieceFormats();
