// The map beside the hex view under the mouse: a click or a drag on it brings the first byte of
// the slice under the pointer to the view's top row (as far as the scroll limit allows), the
// pointer held by the view until the button comes up; the caret and the selection stay as they
// are. Inputs elsewhere go on to the other controllers.
#pragma once

#include "HexInput.h"

namespace hexview {

// The top row that brings the slice under client y of the map to the top (rows clamped to the
// map's first and last). Without the map or data, 0.
HexPos TopRowForMapPoint(const HexGeometry& geometry, HexPos nLength, LONG y);

class HexMapController : public HexController {
public:
    bool Handle(const HexInput& input, const HexViewContext& context, HexViewState& state,
                HexEffects& effects) const override;
};

}  // namespace hexview
