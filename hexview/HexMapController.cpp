// The map under the mouse (see HexMapController.h).
#include "HexMapController.h"

#include "HexMap.h"
#include "HexStateEditor.h"

namespace hexview {

namespace {

using Kind = HexInput::Kind;

// Scrolls the view from presses and drags on the map strip. A press inside the strip sets
// state.drag.mapDrag and asks for the mouse capture; while that flag is set, moves and the release
// are handled here wherever the pointer is. TopRowForMapPoint turns the pointer's height into a
// slice and the slice's first byte into a data row. Handle returns false for input it leaves to
// others.
bool InMap(const RECT& rcMap, POINT pt) {
    return pt.x >= rcMap.left && pt.x < rcMap.right && pt.y >= rcMap.top && pt.y < rcMap.bottom;
}

}  // namespace

HexPos TopRowForMapPoint(const HexGeometry& geometry, HexPos nLength, LONG y) {
    const RECT& rcMap = geometry.Result().rcMap;
    if (rcMap.bottom <= rcMap.top || nLength == 0) return 0;
    const UINT nRows = static_cast<UINT>(rcMap.bottom - rcMap.top);
    // Clamped because a drag can leave the strip: above it counts as the first row, below it as
    // the last.
    const Wide row = std::clamp<Wide>(Wide{y} - rcMap.top, 0, nRows - 1);
    // With 1000000 bytes, 500 map rows and 16 bytes per row, map row 250 starts at byte 500000,
    // which is data row 31250.
    return SliceOfRow(nLength, nRows, static_cast<UINT>(row)).first / std::max<UINT>(geometry.BytesPerRow(), 1);
}

bool HexMapController::Handle(const HexInput& input, const HexViewContext& context, HexViewState& state,
                              HexEffects& effects) const {
    HexStateEditor editor(context, state, effects);
    const RECT& rcMap = context.geometry.Result().rcMap;
    switch (input.kind) {
        case Kind::kButtonDown:
        case Kind::kDoubleClick:
            if (!editor.HasBytes() || !InMap(rcMap, input.point)) return false;
            state.drag.mapDrag = true;
            editor.SetTopRow(TopRowForMapPoint(context.geometry, context.length, input.point.y), true);
            editor.Add(HexEffect::Kind::kCapture);
            return true;
        case Kind::kMouseMove:
            if (!state.drag.mapDrag) return false;
            if (!input.leftButton) {  // the button came up where the view did not see it
                state.drag.mapDrag = false;
                editor.Add(HexEffect::Kind::kReleaseCapture);
                return true;
            }
            editor.SetTopRow(TopRowForMapPoint(context.geometry, context.length, input.point.y), true);
            return true;
        case Kind::kButtonUp:
            if (!state.drag.mapDrag) return false;
            state.drag.mapDrag = false;
            editor.Add(HexEffect::Kind::kReleaseCapture);
            return true;
        default:
            return false;
    }
}

}  // namespace hexview
