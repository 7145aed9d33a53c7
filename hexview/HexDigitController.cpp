// The hex view's typed digits (see HexDigitController.h).
#include "HexDigitController.h"

#include "HexKeys.h"
#include "HexStateEditor.h"

namespace hexview {

namespace {

constexpr UINT kBackspace = 0x08;

}  // namespace

bool HexDigitController::Handle(const HexInput& input, const HexViewContext& context,
                                HexViewState& state, HexEffects& effects) const {
    if (input.kind != HexInput::Kind::kChar || input.key == kBackspace) return false;
    HexStateEditor editor(context, state, effects);
    const HexCaret caret = state.caret;
    // Digits change bytes held in memory only.
    if (input.key > 255 || context.data == nullptr || context.length == 0 || context.readOnly ||
        caret.byte >= context.length) {
        return false;
    }
    const int nValue = TypedDigitValue(input.key);
    if (nValue < 0) return false;
    HexEffect write{HexEffect::Kind::kWriteByte, caret.byte};
    write.value = ReplaceDigit(context.data[caret.byte], nValue, caret.highDigit);
    effects.push_back(write);
    // High digit: on to the low digit of the same byte; low digit: to the next byte's high digit
    // (or the last byte's low digit stays).
    if (caret.highDigit) {
        editor.MoveCaret(0, false, input.shift);
    } else {
        editor.MoveCaret(1, true, input.shift);
    }
    editor.Add(HexEffect::Kind::kRepaint);
    editor.Add(HexEffect::Kind::kNotifyChange);
    return true;
}

}  // namespace hexview
