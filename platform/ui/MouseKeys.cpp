// Mouse capture and the state of the keys.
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
    const int key = layer::WxKeyFromVirtualKey(static_cast<UINT>(nVirtKey));
    if (key <= 0) return 0;
    return wxGetKeyState(static_cast<wxKeyCode>(key)) ? kDown : 0;
}
