// Mouse capture and the state of the keys.
#include <wx/event.h>
#include <wx/mousestate.h>
#include <wx/utils.h>

#include "Layer.h"
#include "WindowServices.h"

namespace {

HWND HandleOf(const wxWindow* window) {
    layer::WindowRecord* record = layer::FindRecordOrAncestor(window);
    return record != nullptr ? layer::ToHandle(record->window) : nullptr;
}

}  // namespace

HWND SetCapture(HWND hWnd) {
    wxWindow* window = layer::ToWindow(hWnd);
    wxWindow* previous = wxWindow::GetCapture();
    const HWND previousHandle = HandleOf(previous);
    if (window == nullptr || previous == window) return previousHandle;
    // One window has the capture at a time.
    if (previous != nullptr) previous->ReleaseMouse();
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
        ModifierState state{true, key.ShiftDown(), key.RawControlDown() || key.ControlDown(),
                            key.AltDown()};
        // The event of a modifier's own press may carry the state from before it.
        if (type != wxEVT_CHAR) {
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
    if (const auto* mouse = dynamic_cast<const wxMouseEvent*>(&event)) {
        g_modifiers = ModifierState{true, mouse->ShiftDown(),
                                    mouse->RawControlDown() || mouse->ControlDown(),
                                    mouse->AltDown()};
    }
}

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
