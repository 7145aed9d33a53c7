// Inside the window layer: the toolkit window behind every window of the program's own classes
// ("CHexEditBase", ...), and behind a dialog control that a self-painting object was bound to.
// It turns the toolkit's events into the messages of the window's object, keeps the state that
// the toolkit has no place for (scroll bar values, pending paints, timers), and draws the caret
// over the window's paint. Only the layer's own sources include this header.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <wx/timer.h>
#include <wx/window.h>

#include "Layer.h"
#include "WindowServices.h"

struct DialogItemTemplate;

namespace layer {

// The values of one window scroll bar, as the program set them.
struct ScrollBarState {
    bool shown = false;
    UINT arrows = ESB_ENABLE_BOTH;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

class CustomWindow : public wxWindow {
public:
    struct Options {
        DWORD style = 0;             // the window's style bits (WS_*, ES_*)
        bool doubleClicks = false;   // CS_DBLCLKS
        bool fullRepaint = false;    // CS_HREDRAW / CS_VREDRAW
        wxStockCursor cursor = wxCURSOR_ARROW;
    };

    CustomWindow(wxWindow* parent, int id, const wxRect& rect, const Options& options);
    ~CustomWindow() override;

    HWND Handle() const { return ToHandle(this); }

    // Paints into `dc`: WM_ERASEBKGND when an erase was asked for, WM_PAINT with `dc` as the
    // target of CPaintDC, then the caret on top.
    void PaintInto(wxDC& dc);
    void Invalidate(const RECT* rect, bool erase);
    bool UpdatePending() const { return m_updatePending; }
    void ClearPendingUpdate();

    // Sends WM_SIZE when the client size is not the one that the last WM_SIZE carried. The
    // toolkit reports no size event when window scroll bars appear or go, so this runs at every
    // size event, before every paint and when the program's loop is idle.
    void ReportClientSize();

    ScrollBarState& ScrollBar(int nBar) { return m_scrollBars[nBar == SB_VERT ? 1 : 0]; }
    // Shows the bar's values on the screen.
    void ApplyScrollBar(int nBar);

    void StartTimer(UINT_PTR id, UINT milliseconds);
    bool StopTimer(UINT_PTR id);

    void StartCaretBlink(UINT milliseconds);
    void StopCaretBlink();

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    Options m_options;
    bool m_updatePending = false;
    bool m_erasePending = false;
    wxSize m_reportedClientSize{-1, -1};
    ScrollBarState m_scrollBars[2];
    std::map<UINT_PTR, std::unique_ptr<wxTimer>> m_timers;
    wxTimer m_caretBlink;
};

// The custom window behind a handle, or nullptr for any other window.
CustomWindow* ToCustomWindow(HWND hWnd);

// Window classes
const WNDCLASS* FindWindowClass(const char* name);
wxStockCursor CursorOf(HCURSOR cursor);

// Creates a child window of a registered class (see CreateWindowEx); `object`, when given, is
// bound to it before WM_NCCREATE, as CWnd::Create does.
HWND CreateCustomWindow(const CREATESTRUCT& create, CWnd* object);
// The control of a dialog template whose class is a registered one; nullptr when its class is
// unknown or its window procedure refused WM_NCCREATE.
wxWindow* CreateTemplateCustomControl(wxWindow* dialog, const DialogItemTemplate& item,
                                      const wxRect& rect);
// Puts a custom window in the place of a control of a dialog template: same parent, id,
// rectangle, style, class name, visibility, tab position; the control goes. Returns the new
// window's handle (the same handle for a window that already is a custom one).
HWND ReplaceWithCustomWindow(HWND hWnd);

// The caret (Caret.cpp)
void DrawCaret(CustomWindow& window, wxDC& dc);
void ToggleCaretBlink(CustomWindow& window);
void ForgetCaretOf(const CustomWindow& window);

// A message with the time and the mouse position of now, as the program's loop stamps it.
MSG StampedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Sends a message from the program's loop, unless its window is gone meanwhile:
// PreTranslateMessage of the window and its parents first, as posted messages and timer ticks
// take that road.
void DeliverQueuedMessage(MSG msg);

}  // namespace layer
