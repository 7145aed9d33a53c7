// The hex view's keys: caret movement by digit, byte, row, page and the fixed End and Home
// amounts, selection with Shift from the anchor, and Tab to the dialog's next control. Which move
// a key asks for comes from HexKeys.h. Every key down is handled here, also the keys that do
// nothing (Enter, Esc, Delete, Insert, Backspace, ...).
#pragma once

#include "HexInput.h"

namespace hexview {

class HexKeyController : public HexController {
public:
    bool Handle(const HexInput& input, const HexViewContext& context, HexViewState& state,
                HexEffects& effects) const override;
};

}  // namespace hexview
