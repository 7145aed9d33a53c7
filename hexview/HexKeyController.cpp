// The hex view's keys (see HexKeyController.h).
#include "HexKeyController.h"

#include <climits>

#include "HexKeys.h"
#include "HexStateEditor.h"

namespace hexview {

bool HexKeyController::Handle(const HexInput& input, const HexViewContext& context,
                              HexViewState& state, HexEffects& effects) const {
    if (input.kind != HexInput::Kind::kKeyDown) return false;
    HexStateEditor editor(context, state, effects);
    // The first key pressed with Shift down (Shift itself included) sets the anchor.
    if (input.shift && !state.selection.anchor && editor.HasBytes()) {
        state.selection.anchor = state.caret.byte;
    }
    if (input.key == kKeyTab) {
        effects.push_back(HexEffect{HexEffect::Kind::kFocusNext, input.shift ? 1u : 0u});
        return true;
    }
    // Ctrl+End and Ctrl+Home: the last byte and byte 0, however long the data.
    if (input.control && (input.key == kKeyEnd || input.key == kKeyHome)) {
        const bool bEnd = input.key == kKeyEnd;
        editor.MoveCaret(bEnd ? LLONG_MAX : LLONG_MIN, !bEnd, input.shift);
        return true;
    }
    // Page Up and Page Down count the rows of the current layout.
    CaretMove move;
    if (CaretMoveForKey(input.key, state.caret.highDigit, context.geometry.BytesPerRow(),
                        context.geometry.VisibleRows(), move)) {
        editor.MoveCaret(move.nDelta, move.bHighNibble, input.shift);
    }
    return true;
}

}  // namespace hexview
