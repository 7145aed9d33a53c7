// The hex view's caret as a value: the byte it stands on and which of the byte's two digits.
#pragma once

#include "HexTypes.h"

namespace hexview {

struct HexCaret {
    HexPos byte = 0;
    bool highDigit = true;  // true: the first, high-order digit

    bool operator==(const HexCaret& other) const {
        return byte == other.byte && highDigit == other.highDigit;
    }
    bool operator!=(const HexCaret& other) const { return !(*this == other); }
};

}  // namespace hexview
