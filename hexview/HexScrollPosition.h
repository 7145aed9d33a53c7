// The hex view's scroll position as a value: the first row shown and how many pixels the columns
// are scrolled to the left. The limits come from the geometry (HexGeometry.h).
#pragma once

#include "HexTypes.h"

namespace hexview {

struct HexScrollPosition {
    HexPos topRow = 0;
    UINT horzOffset = 0;

    bool operator==(const HexScrollPosition& other) const {
        return topRow == other.topRow && horzOffset == other.horzOffset;
    }
    bool operator!=(const HexScrollPosition& other) const { return !(*this == other); }
};

}  // namespace hexview
