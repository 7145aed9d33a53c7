// The hex view's selection as a value: the anchor that mouse and Shift selection grow from, and
// the selected range with both ends included. Each may be absent.
//
// The two ends are kept apart, each optional: SetSelection stores the ends as given (an end may
// be set alone, and they are not reordered), and a click ends the selection by dropping its
// start while the old end stays. There is a selection only when both ends are present; Range
// gives it then. Mouse and keyboard selection always make an ordered range.
#pragma once

#include <optional>

#include "HexTypes.h"

namespace hexview {

struct HexRange {
    HexPos start = 0;
    HexPos end = 0;

    HexPos First() const { return std::min(start, end); }
    HexPos Last() const { return std::max(start, end); }
    // Whether pos lies between the ends as they are stored (a reversed range holds nothing).
    bool Contains(HexPos pos) const { return start <= pos && pos <= end; }

    // The range from the smaller to the larger of two positions.
    static HexRange Between(HexPos a, HexPos b) { return {std::min(a, b), std::max(a, b)}; }

    bool operator==(const HexRange& other) const {
        return start == other.start && end == other.end;
    }
    bool operator!=(const HexRange& other) const { return !(*this == other); }
};

struct HexSelection {
    std::optional<HexPos> anchor;
    std::optional<HexPos> start;
    std::optional<HexPos> end;

    std::optional<HexRange> Range() const {
        if (!start || !end) return std::nullopt;
        return HexRange{*start, *end};
    }
    void SetRange(const HexRange& range) {
        start = range.start;
        end = range.end;
    }
    // No range; the anchor stays.
    void ClearRange() {
        start.reset();
        end.reset();
    }

    bool operator==(const HexSelection& other) const {
        return anchor == other.anchor && start == other.start && end == other.end;
    }
    bool operator!=(const HexSelection& other) const { return !(*this == other); }
};

}  // namespace hexview
