// Message map entries of the window messages that windows of the program's own classes handle:
// painting, size, scrolling, focus, mouse, keys and timers. Each names the handler it calls and
// turns the message's parameters into the handler's arguments (see MessageMap.h for the map).
#pragma once

#include "Gdi.h"
#include "MessageMap.h"
#include "Wnd.h"

#define KELTO_MSG_ENTRY(message, call)                                                         \
    {message, 0, 0, 0,                                                                         \
     [](CCmdTarget* target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam,    \
        [[maybe_unused]] LRESULT* result) {                                                    \
         auto* self = static_cast<ThisClass*>(target);                                         \
         call;                                                                                 \
     }},

#define KELTO_POINT_OF(lParam) POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}

// void OnPaint()
#define ON_WM_PAINT() KELTO_MSG_ENTRY(WM_PAINT, self->OnPaint())
// BOOL OnEraseBkgnd(CDC* pDC)
#define ON_WM_ERASEBKGND() \
    KELTO_MSG_ENTRY(WM_ERASEBKGND, *result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))))
// void OnSize(UINT nType, int cx, int cy)
#define ON_WM_SIZE() \
    KELTO_MSG_ENTRY(WM_SIZE, self->OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))))
// void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar); pScrollBar is nullptr for
// the window's own bar, the only kind there is.
#define ON_WM_VSCROLL() \
    KELTO_MSG_ENTRY(WM_VSCROLL, self->OnVScroll(LOWORD(wParam), HIWORD(wParam), nullptr))
#define ON_WM_HSCROLL() \
    KELTO_MSG_ENTRY(WM_HSCROLL, self->OnHScroll(LOWORD(wParam), HIWORD(wParam), nullptr))
// BOOL OnMouseWheel(UINT nFlags, short zDelta, POINT pt); pt on the screen
#define ON_WM_MOUSEWHEEL() \
    KELTO_MSG_ENTRY(WM_MOUSEWHEEL, *result = self->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), KELTO_POINT_OF(lParam)))
// void OnSetFocus(CWnd* pOldWnd), void OnKillFocus(CWnd* pNewWnd)
#define ON_WM_SETFOCUS() \
    KELTO_MSG_ENTRY(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
#define ON_WM_KILLFOCUS() \
    KELTO_MSG_ENTRY(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))))
// void OnLButtonDown(UINT nFlags, POINT point) and the like; point in client coordinates
#define ON_WM_LBUTTONDOWN() \
    KELTO_MSG_ENTRY(WM_LBUTTONDOWN, self->OnLButtonDown(static_cast<UINT>(wParam), KELTO_POINT_OF(lParam)))
#define ON_WM_LBUTTONUP() \
    KELTO_MSG_ENTRY(WM_LBUTTONUP, self->OnLButtonUp(static_cast<UINT>(wParam), KELTO_POINT_OF(lParam)))
#define ON_WM_LBUTTONDBLCLK() \
    KELTO_MSG_ENTRY(WM_LBUTTONDBLCLK, self->OnLButtonDblClk(static_cast<UINT>(wParam), KELTO_POINT_OF(lParam)))
#define ON_WM_MOUSEMOVE() \
    KELTO_MSG_ENTRY(WM_MOUSEMOVE, self->OnMouseMove(static_cast<UINT>(wParam), KELTO_POINT_OF(lParam)))
// void OnTimer(UINT_PTR nIDEvent)
#define ON_WM_TIMER() KELTO_MSG_ENTRY(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(wParam)))
// UINT OnGetDlgCode()
#define ON_WM_GETDLGCODE() KELTO_MSG_ENTRY(WM_GETDLGCODE, *result = static_cast<LRESULT>(self->OnGetDlgCode()))
// void OnDestroy()
#define ON_WM_DESTROY() KELTO_MSG_ENTRY(WM_DESTROY, self->OnDestroy())
// void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags): nRepCnt is the low word of lParam,
// nFlags the high word.
#define ON_WM_KEYDOWN() \
    KELTO_MSG_ENTRY(WM_KEYDOWN, self->OnKeyDown(static_cast<UINT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam))))
// void OnContextMenu(CWnd* pWnd, POINT pos); pos on the screen, (-1, -1) from the keyboard
#define ON_WM_CONTEXTMENU() \
    KELTO_MSG_ENTRY(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), KELTO_POINT_OF(lParam)))
