// The hex view's state as one value: caret, selection, scroll position and the mouse's drag. Two
// states compare with ==, so a caller learns whether an input changed anything by comparing
// before and after.
#pragma once

#include "HexCaret.h"
#include "HexDragState.h"
#include "HexScrollPosition.h"
#include "HexSelection.h"

namespace hexview {

struct HexViewState {
    HexCaret caret;
    HexSelection selection;
    HexScrollPosition scroll;
    HexDragState drag;

    bool HasSelection() const { return selection.Range().has_value(); }

    bool operator==(const HexViewState& other) const {
        return caret == other.caret && selection == other.selection && scroll == other.scroll &&
               drag == other.drag;
    }
    bool operator!=(const HexViewState& other) const { return !(*this == other); }
};

}  // namespace hexview
