// The state of a drag selection with the mouse as a value: the rectangle that the pointer must
// leave before a drag begins, and the auto-scroll that runs while the pointer is above or below
// the view (which point it selects to, which way and how often it steps).
#pragma once

#include "HexCaretMouse.h"

namespace hexview {

struct HexDragState {
    RECT dragDetect{0, 0, 0, 0};  // kNoDragRect once the drag has begun
    POINT autoScrollPoint{0, 0};
    int autoScrollStep = 0;  // -1 upwards, +1 downwards
    WORD autoScrollDelay = 0;
    WORD autoScrollCountdown = 0;
    bool autoScrollActive = false;
    bool mapDrag = false;  // the button went down on the map: moves bring their place to the top

    bool operator==(const HexDragState& other) const {
        return dragDetect.left == other.dragDetect.left &&
               dragDetect.top == other.dragDetect.top &&
               dragDetect.right == other.dragDetect.right &&
               dragDetect.bottom == other.dragDetect.bottom &&
               autoScrollPoint.x == other.autoScrollPoint.x &&
               autoScrollPoint.y == other.autoScrollPoint.y &&
               autoScrollStep == other.autoScrollStep &&
               autoScrollDelay == other.autoScrollDelay &&
               autoScrollCountdown == other.autoScrollCountdown &&
               autoScrollActive == other.autoScrollActive && mapDrag == other.mapDrag;
    }
    bool operator!=(const HexDragState& other) const { return !(*this == other); }
};

}  // namespace hexview
