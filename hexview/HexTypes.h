// The small plain types of the hex view's geometry: points, rectangles, sizes and colours, under
// the names that the control's code uses. Plain structs, no behaviour; the platform layer turns
// them into its own types at its edge.
#pragma once

#include <cstdint>

#include "Win32Types.h"

using LONG = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;

#ifndef KELTO_GEOMETRY_TYPES_DEFINED
#define KELTO_GEOMETRY_TYPES_DEFINED

struct POINT {
    LONG x;
    LONG y;
};

// A rectangle holds the points with left <= x < right and top <= y < bottom.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// 0x00BBGGRR: red in the low byte.
using COLORREF = DWORD;

#ifndef RGB
constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
#endif

#endif  // KELTO_GEOMETRY_TYPES_DEFINED
