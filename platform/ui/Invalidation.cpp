// Invalidation: windows of the program's own classes keep their pending paint themselves; other
// windows are refreshed by the toolkit.
#include "Invalidation.h"

#include "CustomWindow.h"

using layer::ToCustomWindow;

// Only a window of the program's own classes gets the rectangle; any other window is refreshed
// whole. FALSE means that the handle names no window.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (layer::CustomWindow* window = ToCustomWindow(hWnd)) {
        window->Invalidate(lpRect, bErase != FALSE);
        return TRUE;
    }
    wxWindow* window = layer::ToWindow(hWnd);
    if (window == nullptr) return FALSE;
    window->Refresh(bErase != FALSE);
    return TRUE;
}

// The rectangle is ignored: the whole pending update is dropped. Windows of other classes give
// FALSE.
BOOL ValidateRect(HWND hWnd, const RECT*) {
    layer::CustomWindow* window = ToCustomWindow(hWnd);
    if (window == nullptr) return FALSE;
    window->ClearPendingUpdate();
    return TRUE;
}

// With nothing pending the rectangle becomes empty. `lpRect` may be null when only the answer
// matters.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL) {
    layer::CustomWindow* window = ToCustomWindow(hWnd);
    const bool pending = window != nullptr && window->UpdatePending();
    if (lpRect != nullptr) {
        const wxSize size = pending ? window->GetClientSize() : wxSize(0, 0);
        *lpRect = RECT{0, 0, size.x, size.y};
    }
    return pending ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd) {
    wxWindow* window = layer::ToWindow(hWnd);
    if (window == nullptr) return FALSE;
    window->Update();
    return TRUE;
}
