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

// A scroll position as a scroll bar's signed 32-bit position: larger ones saturate.
inline int ToScrollPosition(HexPos nValue) {
    return static_cast<int>(std::min<HexPos>(nValue, INT32_MAX));
}

}  // namespace hexview
