// The hex view's edit commands: Copy offers the selection, Paste overwrites bytes from the
// selection's start or the caret with a "BinaryData" item, Select All selects every byte; and the
// shortcuts Ctrl+A, Ctrl+C and Ctrl+V, which ask the control for the same public commands.
//
// Choices where the plain rules leave a gap:
// - A selection whose ends stand in the wrong order is copied in order, and an end past the data
//   is taken as the last byte, so no byte outside the data is read.
// - A "BinaryData" item that claims more bytes than it holds pastes the bytes it holds; one too
//   short to hold its count is no item of this format and pastes nothing.
// - A paste that would write no byte (count 0, or a caret on no byte) changes nothing: caret,
//   selection and bytes stay, and the parent hears nothing; the command counts as not handled.
#pragma once

#include "HexInput.h"

namespace hexview {

class HexClipboardController : public HexController {
public:
    bool Handle(const HexInput& input, const HexViewContext& context, HexViewState& state,
                HexEffects& effects) const override;
};

}  // namespace hexview
