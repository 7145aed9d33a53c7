// Windows of the program's own classes: creating them (CreateWindowEx, CWnd::Create, dialog
// templates, and in the place of a template's control), the toolkit's events as the messages of
// the window's object, painting, pending paints and timers (for Invalidation.cpp and Timers.cpp).
#include "CustomWindow.h"

#include <algorithm>
#include <stdexcept>
#include <wx/app.h>
#include <wx/dcclient.h>

#include "DialogTemplate.h"
#include "Gdi.h"
#include "LayerGdi.h"
#include "Messages.h"

namespace layer {
namespace {

// The wParam of WM_SIZE for a window neither minimized nor maximized; ReportClientSize sends no
// other.
constexpr WPARAM kSizeRestored = 0;

long ToolkitStyle(const CustomWindow::Options& options) {
    // wxWANTS_CHARS lets the window receive keys such as Tab and Enter that a dialog would
    // otherwise use for itself. Both scroll bars are part of the style whatever the options say,
    // so that ApplyScrollBar can show them at any time; the constructor hides them first.
    long style = wxWANTS_CHARS | wxVSCROLL | wxHSCROLL;
    style |= (options.style & WS_BORDER) ? wxBORDER_THEME : wxBORDER_NONE;
    if (options.fullRepaint) style |= wxFULL_REPAINT_ON_RESIZE;
    return style;
}

// The window in a focus event may be an inner part of a control, so the nearest window with a
// record is taken. The result is nullptr when there is none.
HWND HandleOf(const wxWindow* window) {
    WindowRecord* record = FindRecordOrAncestor(window);
    return record != nullptr ? ToHandle(record->window) : nullptr;
}

// What every new custom window gets from its style once it has its record and object.
void FinishCreation(CustomWindow& window, DWORD style) {
    if (!(style & WS_VISIBLE)) window.Hide();
    if (style & WS_DISABLED) window.Disable();
    // Tab passes over such a window, but a click can still give it the focus.
    if (!(style & WS_TABSTOP)) window.DisableFocusFromKeyboard();
    // Last, because this can run the program's WM_SIZE handler, which should find the window
    // already hidden or disabled as its style asks.
    window.ReportClientSize();
}

// Creates the window, its record and (for a registered class) sends WM_NCCREATE; nullptr when
// the class is unknown, the parent missing, or the class's window procedure refused.
CustomWindow* CreateChild(const CREATESTRUCT& create, CWnd* object) {
    const WNDCLASS* windowClass = FindWindowClass(create.lpszClass);
    wxWindow* parent = ToWindow(create.hwndParent);
    if (windowClass == nullptr || parent == nullptr) return nullptr;

    CustomWindow::Options options;
    options.style = static_cast<DWORD>(create.style);
    options.doubleClicks = (windowClass->style & CS_DBLCLKS) != 0;
    options.fullRepaint = (windowClass->style & (CS_HREDRAW | CS_VREDRAW)) != 0;
    options.cursor = CursorOf(windowClass->hCursor);
    const int id = static_cast<int>(create.hMenu);
    // An id of 0 or less lets the toolkit choose its own, while the record below keeps the given
    // one. Negative sizes become 0, since the toolkit reads -1 as "default size".
    auto* window = new CustomWindow(parent, id > 0 ? id : wxID_ANY,
                                    wxRect(create.x, create.y, std::max(create.cx, 0),
                                           std::max(create.cy, 0)),
                                    options);
    WindowRecord& record = RegisterWindow(window, WindowKind::Custom, id, options.style,
                                          create.dwExStyle,
                                          create.lpszName != nullptr ? create.lpszName : "");
    record.className = windowClass->lpszClassName;
    const HWND handle = ToHandle(window);

    // Returns nullptr so that the failing paths can return its result directly.
    auto destroy = [window]() {
        ForgetWindowTree(window);
        window->Destroy();
        return nullptr;
    };
    // The object is attached before WM_NCCREATE goes out, so it is already in place when the
    // class's window procedure runs.
    if (object != nullptr && !object->SubclassWindow(handle)) return destroy();
    // The procedure gets a pointer it may write through; the copy keeps the caller's structure
    // unchanged.
    CREATESTRUCT copy = create;
    if (windowClass->lpfnWndProc(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&copy)) == 0) {
        // A procedure that refuses may already have destroyed the window. The handle then no
        // longer leads to it, and destroying it again would touch a dead object.
        return ToWindow(handle) == window ? destroy() : nullptr;
    }
    return window;
}

}  // namespace

CustomWindow::CustomWindow(wxWindow* parent, int id, const wxRect& rect, const Options& options)
    : wxWindow(parent, id, rect.GetPosition(), rect.GetSize(),
               ToolkitStyle(options)),
      m_options(options) {
    // The toolkit paints no background of its own; it comes from WM_ERASEBKGND in PaintInto.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(options.cursor));
    // The window scroll bars start hidden, so the client area is the whole window from the
    // start.
    SetScrollbar(wxVERTICAL, 0, 0, 0, false);
    SetScrollbar(wxHORIZONTAL, 0, 0, 0, false);

    Bind(wxEVT_PAINT, &CustomWindow::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        ReportClientSize();
        event.Skip();
    });
    // Catches changes of the client area that came without a size event. When the size is the
    // same, ReportClientSize returns at once.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        ReportClientSize();
        event.Skip();
    });
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN,
                             wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN,
                             wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_MOTION,
                             wxEVT_MOUSEWHEEL}) {
        Bind(type, &CustomWindow::OnMouse, this);
    }
    Bind(wxEVT_KEY_DOWN, &CustomWindow::OnKey, this);
    Bind(wxEVT_KEY_UP, &CustomWindow::OnKey, this);
    Bind(wxEVT_CHAR, &CustomWindow::OnKey, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // The parameter names the window that loses the focus; for WM_KILLFOCUS below it names the
        // one that gains it.
        Dispatch(WM_SETFOCUS, reinterpret_cast<WPARAM>(HandleOf(event.GetWindow())), 0);
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        Dispatch(WM_KILLFOCUS, reinterpret_cast<WPARAM>(HandleOf(event.GetWindow())), 0);
        event.Skip();
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        const wxPoint point = event.GetPosition();
        // Shift+F10 and the menu key give no point: (-1, -1).
        const LPARAM where = point == wxDefaultPosition
                                 ? MAKELPARAM(0xFFFF, 0xFFFF)
                                 : MAKELPARAM(static_cast<unsigned>(point.x),
                                              static_cast<unsigned>(point.y));
        // Not skipped: the event would otherwise go on to the parent, which could ask for a second
        // menu.
        Dispatch(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), where);
    });
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
                             wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
                             wxEVT_SCROLLWIN_THUMBRELEASE}) {
        Bind(type, &CustomWindow::OnScroll, this);
    }
    // The toolkit expects a window that captures the mouse to handle the loss of the capture, and
    // asserts if it does not. An empty handler is enough.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    m_caretBlink.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ToggleCaretBlink(*this); });
}

CustomWindow::~CustomWindow() {
    ForgetCaretOf(*this);
    m_caretBlink.Stop();
    for (auto& timer : m_timers) timer.second->Stop();
    // The toolkit requires a window to give up the mouse capture before it is destroyed.
    if (HasCapture()) ReleaseMouse();
}

void CustomWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    DispatchFromToolkit(Handle(), message, wParam, lParam);
}

void CustomWindow::PaintInto(wxDC& dc) {
    const HWND handle = Handle();
    // The flags are read and cleared before any handler runs, so an Invalidate made during the
    // painting counts as a new pending update and is not lost.
    const bool erase = m_erasePending;
    ClearPendingUpdate();
    PushPaintTarget(this, &dc);
    // Takes the dc off the paint targets on every way out, including the early return below and
    // exceptions.
    struct Pop {
        CustomWindow* window;
        ~Pop() { PopPaintTarget(window); }
    } pop{this};
    if (erase) {
        // Lives only in this block, so the erasing dc is gone before WM_PAINT is sent.
        CPaintDC eraseDc(CWnd::FromHandle(handle));
        Dispatch(WM_ERASEBKGND, reinterpret_cast<WPARAM>(eraseDc.GetSafeHdc()), 0);
    }
    // The handler may have destroyed the window. The handle, copied beforehand, tells so without
    // touching a member; the other handlers here use the same test after Dispatch.
    if (ToWindow(handle) != this) return;
    Dispatch(WM_PAINT, 0, 0);
    // Drawn last, so that the caret inverts what the program has just painted.
    if (ToWindow(handle) == this) DrawCaret(*this, dc);
}

void CustomWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // Before the painting, so that the program has laid itself out for the current size when
    // WM_PAINT arrives.
    ReportClientSize();
    PaintInto(dc);
}

void CustomWindow::Invalidate(const RECT* rect, bool erase) {
    m_updatePending = true;
    // A request to erase stays until the next paint: a later call with erase false does not cancel
    // it.
    m_erasePending = m_erasePending || erase;
    if (rect != nullptr) {
        // A rectangle whose right or bottom lies before its left or top becomes empty, not
        // negative in size.
        RefreshRect(wxRect(rect->left, rect->top, std::max(0, rect->right - rect->left),
                           std::max(0, rect->bottom - rect->top)),
                    false);
    } else {
        Refresh(false);
    }
}

void CustomWindow::ClearPendingUpdate() {
    m_updatePending = false;
    m_erasePending = false;
}

void CustomWindow::ReportClientSize() {
    const wxSize size = GetClientSize();
    if (size == m_reportedClientSize) return;
    // Stored before the dispatch: a WM_SIZE handler that sets scroll bars can lead back here, and
    // the same size must then end the recursion.
    m_reportedClientSize = size;
    Dispatch(WM_SIZE, kSizeRestored,
             MAKELPARAM(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y)));
}

void CustomWindow::ApplyScrollBar(int nBar) {
    const ScrollBarState& bar = ScrollBar(nBar);
    const int orientation = nBar == SB_VERT ? wxVERTICAL : wxHORIZONTAL;
    // Both ends count: nMin 0 and nMax 99 give 100 positions. With nPage 20 the bar shows, with
    // nPage 100 everything fits and it goes. The 64-bit type keeps nMax - nMin from overflowing.
    const long long range = static_cast<long long>(bar.nMax) - bar.nMin + 1;
    // The toolkit is told only what changed: setting a bar lays the window out again, which
    // runs the program's layout, which sets the bars again.
    if (bar.shown && range > static_cast<long long>(bar.nPage)) {
        // The thumb is at least 1 long, also for an nPage of 0.
        const int page = static_cast<int>(std::clamp<long long>(bar.nPage, 1, INT32_MAX));
        const int shownRange = static_cast<int>(std::min<long long>(range, INT32_MAX));
        // The toolkit counts from 0: with nMin 10, an nPos of 25 is position 15. OnScroll adds
        // nMin back.
        const int position = bar.nPos - bar.nMin;
        if (GetScrollPos(orientation) == position && GetScrollThumb(orientation) == page &&
            GetScrollRange(orientation) == shownRange) {
            return;
        }
        SetScrollbar(orientation, position, page, shownRange, true);
    } else if (GetScrollPos(orientation) != 0 ||
               GetScrollRange(orientation) > GetScrollThumb(orientation)) {
        // A range of 0 hides the bar. The condition above skips this when the bar is already off.
        SetScrollbar(orientation, 0, 0, 0, true);
    }
}

void CustomWindow::OnMouse(wxMouseEvent& event) {
    const UINT message = MouseMessageOf(event.GetEventType(), m_options.doubleClicks);
    if (message == WM_MOUSEWHEEL) {
        // A sideways wheel movement sends no message and ends here.
        if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) return;
        // The point is on the screen. The wheel is not passed on, or the toolkit would scroll
        // the window's bars a second time.
        Dispatch(message, MouseWheelParam(event), PointParam(ClientToScreen(event.GetPosition())));
        return;
    }
    // Copied first, because the handler may destroy this window, after which no member can be
    // read.
    const HWND handle = Handle();
    Dispatch(message, MouseFlags(event), PointParam(event.GetPosition()));
    // The toolkit's own handling (a context menu after a right-click) goes on.
    if (ToWindow(handle) == this) event.Skip();
}

void CustomWindow::OnKey(wxKeyEvent& event) {
    const wxEventType type = event.GetEventType();
    const bool alt = event.AltDown() && !event.ControlDown();
    MSG msg{};
    TranslateKey(event, msg);
    const HWND handle = Handle();
    Dispatch(msg.message, msg.wParam, msg.lParam);
    // A key press goes on, so that the toolkit makes its character; Alt combinations go on to
    // the dialog's mnemonics.
    if (ToWindow(handle) == this && (type == wxEVT_KEY_DOWN || alt)) event.Skip();
}

void CustomWindow::OnScroll(wxScrollWinEvent& event) {
    const int nBar = event.GetOrientation() == wxVERTICAL ? SB_VERT : SB_HORZ;
    const UINT message = nBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    ScrollBarState& bar = ScrollBar(nBar);
    const wxEventType type = event.GetEventType();
    const int position = bar.nMin + event.GetPosition();
    UINT code;
    if (type == wxEVT_SCROLLWIN_LINEUP) code = SB_LINEUP;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN) code = SB_LINEDOWN;
    else if (type == wxEVT_SCROLLWIN_PAGEUP) code = SB_PAGEUP;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN) code = SB_PAGEDOWN;
    else if (type == wxEVT_SCROLLWIN_TOP) code = SB_TOP;
    else if (type == wxEVT_SCROLLWIN_BOTTOM) code = SB_BOTTOM;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK) code = SB_THUMBTRACK;
    else code = SB_THUMBPOSITION;

    const bool thumb = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    // Set before the dispatch, because wParam holds only the low 16 bits of the position: 70000
    // arrives there as 4464, while nTrackPos has the full value.
    if (thumb) bar.nTrackPos = position;
    const HWND handle = Handle();
    Dispatch(message, MAKEWPARAM(code, thumb ? static_cast<unsigned>(position) & 0xFFFF : 0), 0);
    // Every action except a drag in progress ends with SB_ENDSCROLL; the release of the thumb
    // sends SB_THUMBPOSITION first.
    if (code != SB_THUMBTRACK && ToWindow(handle) == this) Dispatch(message, SB_ENDSCROLL, 0);
    // The bar shows the position that the program set, not the one the toolkit moved it to.
    if (code != SB_THUMBTRACK && ToWindow(handle) == this) {
        // Fetched again, because the handler has probably moved nPos. While the thumb is being
        // dragged this is left out, or the bar would pull against the mouse.
        ScrollBar(nBar).nTrackPos = ScrollBar(nBar).nPos;
        ApplyScrollBar(nBar);
    }
}

void CustomWindow::StartTimer(UINT_PTR id, UINT milliseconds) {
    // One timer for each id: starting an id again reuses its timer with the new interval.
    std::unique_ptr<wxTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) {
            // Timer ticks take the path of queued messages, so PreTranslateThroughTree sees them
            // first; Dispatch would go straight to the window.
            DeliverQueuedMessage(StampedMessage(Handle(), WM_TIMER, id, 0));
        });
    }
    // An interval of 0 becomes 1 ms, and larger values are held to what the toolkit's int can
    // take.
    timer->Start(static_cast<int>(std::clamp<UINT>(milliseconds, 1, INT32_MAX)));
}

bool CustomWindow::StopTimer(UINT_PTR id) {
    // The timer object stays: a timer may be killed from its own tick.
    auto found = m_timers.find(id);
    // False for an id never started as well as for one already stopped.
    if (found == m_timers.end() || !found->second->IsRunning()) return false;
    found->second->Stop();
    return true;
}

void CustomWindow::StartCaretBlink(UINT milliseconds) {
    if (milliseconds == 0) {
        m_caretBlink.Stop();
        return;
    }
    m_caretBlink.Start(static_cast<int>(std::min<UINT>(milliseconds, INT32_MAX)));
}

void CustomWindow::StopCaretBlink() { m_caretBlink.Stop(); }

// The cast also gives nullptr for a window of another kind, so callers need only one test.
CustomWindow* ToCustomWindow(HWND hWnd) { return dynamic_cast<CustomWindow*>(ToWindow(hWnd)); }

HWND CreateCustomWindow(const CREATESTRUCT& create, CWnd* object) {
    CustomWindow* window = CreateChild(create, object);
    if (window == nullptr) return nullptr;
    // Taken before FinishCreation, whose WM_SIZE can run program code that destroys the window.
    const HWND handle = window->Handle();
    FinishCreation(*window, static_cast<DWORD>(create.style));
    return handle;
}

wxWindow* CreateTemplateCustomControl(wxWindow* dialog, const DialogItemTemplate& item,
                                      const wxRect& rect) {
    // Puts the template's item into the structure that CreateWindowEx uses, so that both ways of
    // creating a window share CreateChild.
    CREATESTRUCT create{};
    create.hInstance = AfxGetInstanceHandle();
    create.hMenu = static_cast<UINT_PTR>(item.id);
    create.hwndParent = ToHandle(dialog);
    create.x = rect.x;
    create.y = rect.y;
    create.cx = rect.width;
    create.cy = rect.height;
    create.style = static_cast<LONG>(item.style);
    create.lpszName = item.text;
    create.lpszClass = item.className;
    return CreateChild(create, nullptr);
}

HWND ReplaceWithCustomWindow(HWND hWnd) {
    WindowRecord* old = FindRecord(hWnd);
    // Unknown, custom and top-level windows stay as they are, and the caller gets its own handle
    // back.
    if (old == nullptr || old->kind == WindowKind::Custom || old->kind == WindowKind::TopLevel) {
        return hWnd;
    }
    wxWindow* oldWindow = old->window;
    wxWindow* parent = oldWindow->GetParent();

    CustomWindow::Options options;
    options.style = old->style;
    // An edit's class has double clicks and the I-beam; so keeps the window in its place. Its
    // whole client area is painted again whenever its size changes (window scroll bars come and
    // go), so no part of an older picture stays.
    options.doubleClicks = true;
    options.fullRepaint = true;
    options.cursor = old->kind == WindowKind::Edit ? wxCURSOR_IBEAM : wxCURSOR_ARROW;
    // The new window is made while the old one still exists, since its place, id, style, text and
    // state are all read from it.
    auto* window = new CustomWindow(parent, oldWindow->GetId(), oldWindow->GetRect(), options);
    window->MoveAfterInTabOrder(oldWindow);
    WindowRecord& record =
        RegisterWindow(window, WindowKind::Custom, old->id, old->style, old->exStyle, old->text);
    record.className = old->className;
    if (WindowRecord* owner = FindRecord(parent)) {
        // Swapped in place, so the control keeps its position in the owner's list.
        std::replace(owner->controls.begin(), owner->controls.end(), oldWindow,
                     static_cast<wxWindow*>(window));
    }
    if (!oldWindow->IsShown()) window->Hide();
    if (!oldWindow->IsThisEnabled()) window->Disable();
    if (!(old->style & WS_TABSTOP)) window->DisableFocusFromKeyboard();
    // Asked before the old window is destroyed, because the focus would be lost with it.
    const bool focused = wxWindow::FindFocus() == oldWindow;

    // The record that old points to must not be read after this, which is why everything was
    // copied above.
    ForgetWindowTree(oldWindow);
    oldWindow->Destroy();
    if (focused) window->SetFocus();
    window->ReportClientSize();
    // Callers must go on with this handle; hWnd belonged to the destroyed window.
    return window->Handle();
}

MSG StampedMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const wxPoint mouse = wxGetMousePosition();
    // The time is the low 32 bits of a millisecond count, so it wraps after about 49.7 days;
    // compare two times by their difference.
    return MSG{hWnd, message, wParam, lParam, static_cast<DWORD>(wxGetLocalTimeMillis().GetLo()),
               POINT{mouse.x, mouse.y}};
}

void DeliverQueuedMessage(MSG msg) {
    // The window may be gone by the time its message is delivered; the message is then dropped.
    if (ToWindow(msg.hwnd) == nullptr) return;
    // True means that the message was used up on the way, so the window does not get it.
    if (!PreTranslateThroughTree(msg)) {
        DispatchFromToolkit(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    }
}

}  // namespace layer
