// The small plain types of the hex view: points, rectangles, sizes and colours under the names
// that the control's code uses (the platform core's plain structs, shared with the window layer,
// which turns them into its own types at its edge), the view's position type, and the two
// helpers that every part of its arithmetic uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "Win32Types.h"

namespace hexview {

// A byte's position in the data. The view's state holds positions in 64 bits; "no position"
// is an empty std::optional, never a magic number.
using HexPos = std::uint64_t;

// The control's public interface speaks 32-bit positions with kNone for "none"; these convert
// at that edge. A position that does not fit into 32 bits reads as none.
constexpr UINT kNone = 0xFFFFFFFF;

inline std::optional<HexPos> FromEdgePosition(UINT nPos) {
    if (nPos == kNone) return std::nullopt;
    return HexPos{nPos};
}

inline UINT ToEdgePosition(const std::optional<HexPos>& pos) {
    if (!pos || *pos >= kNone) return kNone;
    return static_cast<UINT>(*pos);
}

// The upper-case digits of the hex column, the addresses and the copy text.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The signed 64-bit type that pixel and position arithmetic is done in, so nothing wraps.
using Wide = long long;

// A 64-bit pixel coordinate saturated to the signed 32 bits of a client coordinate.
inline LONG SaturateToLong(Wide nValue) {
    return static_cast<LONG>(std::clamp<Wide>(nValue, INT32_MIN, INT32_MAX));
}

}  // namespace hexview
