// The chain of the hex view's controllers (see HexInput.h).
#include "HexInput.h"

#include "HexClipboardController.h"
#include "HexDigitController.h"
#include "HexKeyController.h"
#include "HexMapController.h"
#include "HexMouseController.h"

namespace hexview {

namespace {

// One instance of each controller serves every chain, which keeps only pointers to them; what an
// input changes goes into the caller's state and effects.
const HexKeyController kKeys;
const HexDigitController kDigits;
const HexMapController kMap;
const HexMouseController kMouse;
const HexClipboardController kClipboard;

}  // namespace

// kKeys claims every kKeyDown, so controllers behind it never see one.
HexInputChain::HexInputChain() : m_controllers{&kKeys, &kDigits, &kMap, &kMouse, &kClipboard} {}

bool HexInputChain::Handle(const HexInput& input, const HexViewContext& context,
                           HexViewState& state, HexEffects& effects) const {
    for (const HexController* controller : m_controllers) {
        // A refusing controller must leave state and effects untouched, since the next one gets
        // the same objects.
        if (controller->Handle(input, context, state, effects)) return true;
    }
    return false;
}

}  // namespace hexview
