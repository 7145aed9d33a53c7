// The hex view's mouse: a click puts the caret on the digit under the pointer and anchors a
// selection there (ending the one before; its picture stays until the button comes up), a drag
// beyond the system's drag rectangle selects from the anchor to the pointer, with auto-scroll
// while the pointer is above or below the view, and a double click selects the byte under the
// pointer alone. Shift plays no part. A right click outside the selection ends it and puts the
// caret on the byte under the pointer before the context menu opens. The arithmetic is
// HexCaretMouse.h's; the control takes the focus before it passes a click on.
#pragma once

#include "HexInput.h"

namespace hexview {

// The drag auto-scroll timer and its period.
constexpr UINT kAutoScrollTimer = 1024;
constexpr UINT kAutoScrollPeriod = 5;

class HexMouseController : public HexController {
public:
    bool Handle(const HexInput& input, const HexViewContext& context, HexViewState& state,
                HexEffects& effects) const override;
};

}  // namespace hexview
