// Mouse capture, the state of the keys, and key and mouse events as messages.
#include <wx/event.h>
#include <wx/mousestate.h>
#include <wx/utils.h>

#include "Layer.h"
#include "MouseKeys.h"

namespace {

// Carries mouse capture, key state and wx input events over to Win32-style handles, key codes and
// message parameters. Capture is read from and changed in wx itself, so no copy of it is kept
// here. Modifier state is kept: NoteInputModifiers copies it from key and mouse events into
// g_modifiers, and GetKeyState answers Shift, Ctrl and Alt from that copy, so an event has to be
// noted before its handler asks. The translation functions at the end hold no state and compute a
// message number or packed parameter from their arguments.
HWND HandleOf(const wxWindow* window) {
    layer::WindowRecord* record = layer::FindRecordOrAncestor(window);
    return record != nullptr ? layer::ToHandle(record->window) : nullptr;
}

}  // namespace

// Returns the handle that held the capture before the call. A handle without a window releases
// nothing and only reports the holder; dropping the capture takes ReleaseCapture.
HWND SetCapture(HWND hWnd) {
    wxWindow* window = layer::ToWindow(hWnd);
    wxWindow* previous = wxWindow::GetCapture();
    const HWND previousHandle = HandleOf(previous);
    if (window == nullptr || previous == window) return previousHandle;
    // One window has the capture at a time.
    if (previous != nullptr) previous->ReleaseMouse();
    // wx stacks captures: had the previous holder not been released first, a later ReleaseMouse
    // would hand the mouse back to it.
    window->CaptureMouse();
    return previousHandle;
}

HWND GetCapture() { return HandleOf(wxWindow::GetCapture()); }

BOOL ReleaseCapture() {
    if (wxWindow* window = wxWindow::GetCapture()) window->ReleaseMouse();
    return TRUE;
}

namespace {

// Shift, Ctrl and Alt as the last input event carried them; unknown before the first.
struct ModifierState {
    // While false, GetKeyState asks wx for the modifiers as for other keys.
    bool known = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

ModifierState g_modifiers;

}  // namespace

void layer::NoteInputModifiers(const wxEvent& event) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP ||
        type == wxEVT_CHAR) {
        const auto& key = static_cast<const wxKeyEvent&>(event);
        // On macOS ControlDown() means the Command key and RawControlDown() the Control key, so
        // either one counts as Ctrl.
        ModifierState state{true, key.ShiftDown(), key.RawControlDown() || key.ControlDown(),
                            key.AltDown()};
        // The event of a modifier's own press may carry the state from before it.
        if (type != wxEVT_CHAR) {
            // Shift's own press may arrive with ShiftDown() still false, and its release with it
            // still true; the event type overrides both.
            const bool down = type != wxEVT_KEY_UP;
            switch (key.GetKeyCode()) {
            case WXK_SHIFT:
                state.shift = down;
                break;
            case WXK_CONTROL:
                state.control = down;
                break;
            case WXK_ALT:
                state.alt = down;
                break;
            default:
                break;
            }
        }
        g_modifiers = state;
        return;
    }
    // Mouse events refresh the copy too, which catches a modifier that changed without a key event
    // arriving here. Other events leave the last state in place.
    if (const auto* mouse = dynamic_cast<const wxMouseEvent*>(&event)) {
        g_modifiers = ModifierState{true, mouse->ShiftDown(),
                                    mouse->RawControlDown() || mouse->ControlDown(),
                                    mouse->AltDown()};
    }
}

// Yields either 0x8000 or 0, so callers may test the sign or the high bit; the toggle bit that
// Win32 keeps in bit 0 is never set.
SHORT GetKeyState(int nVirtKey) {
    if (nVirtKey <= 0 || nVirtKey > 0xFF) return 0;
    constexpr SHORT kDown = static_cast<SHORT>(0x8000);
    // The mouse buttons: VK_LBUTTON, VK_RBUTTON, VK_MBUTTON.
    if (nVirtKey == 0x01 || nVirtKey == 0x02 || nVirtKey == 0x04) {
        const wxMouseState mouse = wxGetMouseState();
        const bool down = nVirtKey == 0x01 ? mouse.LeftIsDown()
                          : nVirtKey == 0x02 ? mouse.RightIsDown()
                                             : mouse.MiddleIsDown();
        return down ? kDown : 0;
    }
    // The modifiers as the input being handled saw them, like the keys of a message queue.
    if (g_modifiers.known && (nVirtKey == VK_SHIFT || nVirtKey == VK_CONTROL || nVirtKey == VK_MENU)) {
        const bool down = nVirtKey == VK_SHIFT     ? g_modifiers.shift
                          : nVirtKey == VK_CONTROL ? g_modifiers.control
                                                   : g_modifiers.alt;
        return down ? kDown : 0;
    }
    const int key = layer::WxKeyFromVirtualKey(static_cast<UINT>(nVirtKey));
    if (key <= 0) return 0;
    return wxGetKeyState(static_cast<wxKeyCode>(key)) ? kDown : 0;
}

void layer::TranslateKey(const wxKeyEvent& event, MSG& msg) {
    const wxEventType type = event.GetEventType();
    // AltGr commonly arrives as Ctrl+Alt, so that pair stays an ordinary key and its characters go
    // out as WM_CHAR.
    const bool alt = event.AltDown() && !event.ControlDown();
    if (type == wxEVT_CHAR) {
        msg.message = alt ? WM_SYSCHAR : WM_CHAR;
        const wxChar character = event.GetUnicodeKey();
        msg.wParam = character != WXK_NONE ? static_cast<WPARAM>(character)
                                           : static_cast<WPARAM>(event.GetKeyCode());
    } else {
        const bool down = type != wxEVT_KEY_UP;
        msg.message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        msg.wParam = VirtualKeyFromWx(event.GetKeyCode());
    }
    // Bit 0 is a repeat count of 1, bit 29 marks Alt, and bits 30 and 31 mark a release. A press
    // with Alt gives 0x20000001, a plain release 0xC0000001.
    msg.lParam = 1 | (alt ? (1L << 29) : 0) | (type == wxEVT_KEY_UP ? (3L << 30) : 0);
}

// Without doubleClicks the second press of a double click becomes an ordinary button-down, so no
// press is lost. Event types not listed give 0.
UINT layer::MouseMessageOf(wxEventType type, bool doubleClicks) {
    if (type == wxEVT_MOTION) return WM_MOUSEMOVE;
    if (type == wxEVT_LEFT_DOWN) return WM_LBUTTONDOWN;
    if (type == wxEVT_LEFT_UP) return WM_LBUTTONUP;
    if (type == wxEVT_LEFT_DCLICK) return doubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    if (type == wxEVT_RIGHT_DOWN) return WM_RBUTTONDOWN;
    if (type == wxEVT_RIGHT_UP) return WM_RBUTTONUP;
    if (type == wxEVT_RIGHT_DCLICK) return doubleClicks ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
    if (type == wxEVT_MIDDLE_DOWN) return WM_MBUTTONDOWN;
    if (type == wxEVT_MIDDLE_UP) return WM_MBUTTONUP;
    if (type == wxEVT_MIDDLE_DCLICK) return doubleClicks ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
    if (type == wxEVT_MOUSEWHEEL) return WM_MOUSEWHEEL;
    return 0;
}

WPARAM layer::MouseFlags(const wxMouseEvent& event) {
    WPARAM flags = 0;
    if (event.LeftIsDown()) flags |= MK_LBUTTON;
    if (event.RightIsDown()) flags |= MK_RBUTTON;
    if (event.MiddleIsDown()) flags |= MK_MBUTTON;
    if (event.ShiftDown()) flags |= MK_SHIFT;
    if (event.ControlDown()) flags |= MK_CONTROL;
    return flags;
}

WPARAM layer::MouseWheelParam(const wxMouseEvent& event) {
    // Scales to 120 units per notch. Multiplying first keeps partial notches: rotation 10 with
    // delta 40 gives 30, where dividing first would give 0.
    const int delta = event.GetWheelDelta() != 0
                          ? event.GetWheelRotation() * 120 / event.GetWheelDelta()
                          : 0;
    // The high word keeps 16 bits, so -120 is stored as 0xFF88 and has to be read back as a signed
    // short.
    return MAKEWPARAM(static_cast<unsigned>(MouseFlags(event)), static_cast<unsigned>(delta));
}

// Each coordinate is cut to 16 bits: (-5, 10) packs to 0x000AFFFB, so readers must sign-extend
// both halves.
LPARAM layer::PointParam(const wxPoint& point) {
    return MAKELPARAM(static_cast<unsigned>(point.x), static_cast<unsigned>(point.y));
}
