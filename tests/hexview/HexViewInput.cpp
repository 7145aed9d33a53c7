// Real mouse input through the display server, and scroll bar events as the toolkit sends them.
#include "HexViewInput.h"

#include <wx/event.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include "Layer.h"
#include "UiTesting.h"

namespace hexviewtest {

namespace {

// Drives a window with simulated mouse and keyboard input, and hands scroll bar drags to it
// directly as toolkit events. The helpers that take a point move the pointer there and pump before
// a button changes, so the move is handled first. MouseUp takes no point and releases wherever the
// pointer was left, so a drag is MouseDownAt, MouseMoveTo, then MouseUp.
void MoveMouse(CWnd& window, POINT client) {
    window.ClientToScreen(&client);
    wxUIActionSimulator simulator;
    simulator.MouseMove(client.x, client.y);
    UiTesting::Pump();
}

}  // namespace

void MouseMoveTo(CWnd& window, POINT client) { MoveMouse(window, client); }

void MouseDownAt(CWnd& window, POINT client) {
    MoveMouse(window, client);
    wxUIActionSimulator simulator;
    simulator.MouseDown();
    UiTesting::NoteClick();
    UiTesting::Pump();
}

void MouseUp() {
    wxUIActionSimulator simulator;
    simulator.MouseUp();
    UiTesting::Pump();
}

void ClickAt(CWnd& window, POINT client) {
    MoveMouse(window, client);
    wxUIActionSimulator simulator;
    simulator.MouseClick();
    UiTesting::NoteClick();
    UiTesting::Pump();
}

void DoubleClickAt(CWnd& window, POINT client) {
    MoveMouse(window, client);
    wxUIActionSimulator simulator;
    simulator.MouseDblClick();
    UiTesting::NoteClick();
    UiTesting::Pump();
}

void HoldShift(bool down) {
    wxUIActionSimulator simulator;
    if (down) {
        simulator.KeyDown(WXK_SHIFT);
    } else {
        simulator.KeyUp(WXK_SHIFT);
    }
    UiTesting::Pump();
}

void TrackThumb(CWnd& window, int nBar, int position, bool release) {
    wxWindow* target = layer::ToWindow(window.m_hWnd);
    if (target == nullptr) return;
    // A bar other than SB_VERT counts as horizontal.
    const int orientation = nBar == SB_VERT ? wxVERTICAL : wxHORIZONTAL;
    wxScrollWinEvent track(wxEVT_SCROLLWIN_THUMBTRACK, position, orientation);
    track.SetEventObject(target);
    target->HandleWindowEvent(track);
    // Handling the tracking step may have closed the window, so the handle is looked up again and
    // the release goes out only if it still leads to the same target.
    if (!release || layer::ToWindow(window.m_hWnd) != target) return;
    wxScrollWinEvent done(wxEVT_SCROLLWIN_THUMBRELEASE, position, orientation);
    done.SetEventObject(target);
    target->HandleWindowEvent(done);
}

}  // namespace hexviewtest
