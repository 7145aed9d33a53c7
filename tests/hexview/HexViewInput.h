// Input to the hex view as a person gives it: the mouse through the display server (XTest), and
// the toolkit's report of a dragged scroll bar thumb.
#pragma once

#include "Wnd.h"

namespace hexviewtest {

// Mouse buttons and moves at client points of the window.
void MouseMoveTo(CWnd& window, POINT client);
void MouseDownAt(CWnd& window, POINT client);
void MouseUp();
void ClickAt(CWnd& window, POINT client);
void DoubleClickAt(CWnd& window, POINT client);

// The Shift key pressed (true) or let go (false) on the keyboard.
void HoldShift(bool down);

// The toolkit's events of a thumb drag on the window's own scroll bar (SB_HORZ or SB_VERT):
// one tracking step to `position`, and with `release`, the thumb let go there.
void TrackThumb(CWnd& window, int nBar, int position, bool release);

}  // namespace hexviewtest
