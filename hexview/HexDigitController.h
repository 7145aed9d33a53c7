// The hex view's typed digits: a hex digit overwrites the caret's digit of its byte in place and
// the caret moves on, high digit to low digit, low digit to the next byte. Handled means that a
// byte changed; a refused character (not a hex digit, a code above 255, Backspace, a read-only
// control, no byte under the caret) is left to others.
#pragma once

#include "HexInput.h"

namespace hexview {

class HexDigitController : public HexController {
public:
    bool Handle(const HexInput& input, const HexViewContext& context, HexViewState& state,
                HexEffects& effects) const override;
};

}  // namespace hexview
