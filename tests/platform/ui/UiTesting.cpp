// Driving windows from tests.
#include "UiTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "Controls.h"
#include "Layer.h"

namespace UiTesting {
namespace {

// How long the toolkit must have had nothing to do before it counts as idle: longer than a frame
// of the desktop library's frame clock, whose layout and paint wait for the next frame.
constexpr int kQuietMs = 20;
// The longest that Pump waits for a toolkit that keeps finding work.
constexpr int kPumpLimitMs = 2000;

wxLongLong lastClick = 0;

// Handles what is waiting now: events from the display server, the toolkit's queued events, due
// timers and idle work.
void ProcessWaiting() {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(wxEVT_CATEGORY_ALL);
    } else if (wxTheApp != nullptr) {
        wxTheApp->ProcessPendingEvents();
    }
}

// A round trip to the display server: when it returns, the server has handled every request sent
// before, synthetic input included, and the events that they caused are in the toolkit's queue.
void SyncWithDisplay() {
    if (Display* display = wxGetX11Display()) XSync(display, False);
}

// Whether the toolkit has something to do now.
bool HasWork() {
    return wxTheApp != nullptr && (wxTheApp->Pending() || wxTheApp->HasPendingEvents());
}

// Waits until the dialog is on the screen with the keyboard focus inside, runs the script, and
// ends the dialog if the script did not.
void RunScript(CDialog& dialog, const std::function<void(CDialog&)>& script, int timeoutSeconds) {
    const HWND handle = dialog.m_hWnd;
    auto watchdog = std::make_shared<wxTimer>();
    watchdog->Bind(wxEVT_TIMER, [handle, &dialog](wxTimerEvent&) {
        if (IsWindow(handle) && IsRunning(dialog)) {
            std::fprintf(stderr, "The dialog did not end in time; it is ended with IDABORT.\n");
            dialog.EndDialog(IDABORT);
        }
    });
    watchdog->StartOnce(timeoutSeconds * 1000);
    const auto shown = [handle]() {
        auto* topLevel = dynamic_cast<wxTopLevelWindow*>(layer::ToWindow(handle));
        return topLevel != nullptr && topLevel->IsShownOnScreen();
    };
    const auto ready = [handle, shown]() {
        auto* topLevel = dynamic_cast<wxTopLevelWindow*>(layer::ToWindow(handle));
        return shown() && topLevel->IsActive() && wxWindow::FindFocus() != nullptr;
    };
    // Without a window manager, nobody hands the keyboard to a new window after another one
    // closed; once the dialog is on the screen and the toolkit is idle, a dialog that still
    // lacks the keyboard asks for it as a window manager would give it.
    PumpUntil(shown);
    Pump();
    if (!ready()) {
        if (wxWindow* window = layer::ToWindow(handle)) window->Raise();
        PumpUntil(ready);
    }
    script(dialog);
    watchdog->Stop();
    if (IsWindow(handle) && IsRunning(dialog)) dialog.EndDialog(IDABORT);
}

wxPoint CentreOnScreen(CWnd* window) {
    RECT rect;
    window->GetWindowRect(&rect);
    return wxPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void ClickAtScreen(const wxPoint& point, bool right) {
    wxUIActionSimulator simulator;
    simulator.MouseMove(point);
    Pump();
    simulator.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
    NoteClick();
    Pump();
}

}  // namespace

INT_PTR RunModal(CDialog& dialog, const std::function<void(CDialog&)>& script, int timeoutSeconds) {
    OnNextModalDialog(script, timeoutSeconds);
    return dialog.DoModal();
}

void OnNextModalDialog(const std::function<void(CDialog&)>& script, int timeoutSeconds) {
    layer::SetNextModalDialogHook([script, timeoutSeconds](CDialog& dialog) {
        RunScript(dialog, script, timeoutSeconds);
    });
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const wxLongLong deadline = wxGetLocalTimeMillis() + timeoutMs;
    for (;;) {
        if (done()) return true;
        if (wxGetLocalTimeMillis() >= deadline) return done();
        ProcessWaiting();
        SyncWithDisplay();
        if (!HasWork()) wxMilliSleep(1);
    }
}

void Pump() {
    const wxLongLong start = wxGetLocalTimeMillis();
    wxLongLong lastWork = start;
    int quietChecks = 0;
    for (;;) {
        ProcessWaiting();
        SyncWithDisplay();
        const wxLongLong now = wxGetLocalTimeMillis();
        if (HasWork()) {
            lastWork = now;
            quietChecks = 0;
        } else if (++quietChecks >= 3 && now - lastWork >= kQuietMs) {
            return;
        }
        if (now - start >= kPumpLimitMs) return;
        if (quietChecks > 0) wxMilliSleep(1);
    }
}

void NoteClick() { lastClick = wxGetLocalTimeMillis(); }

void WaitOutDoubleClick() {
    int interval = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    if (interval <= 0) interval = 500;
    PumpUntil([&]() { return wxGetLocalTimeMillis() - lastClick > interval; }, interval + 1000);
    Pump();
}

void PressKey(UINT virtualKey, bool alt, bool shift, bool control) {
    int modifiers = wxMOD_NONE;
    if (alt) modifiers |= wxMOD_ALT;
    if (shift) modifiers |= wxMOD_SHIFT;
    if (control) modifiers |= wxMOD_CONTROL;
    wxUIActionSimulator simulator;
    simulator.Char(layer::WxKeyFromVirtualKey(virtualKey), modifiers);
    Pump();
}

void TypeText(const std::string& text) {
    wxUIActionSimulator simulator;
    simulator.Text(text.c_str());
    Pump();
}

void Click(CWnd* window, bool right) { ClickAtScreen(CentreOnScreen(window), right); }

void ClickAt(CWnd* window, POINT client, bool right) {
    window->ClientToScreen(&client);
    ClickAtScreen(wxPoint(client.x, client.y), right);
}

void ClickCloseBox(CWnd* window) {
    if (wxWindow* topLevel = layer::ToWindow(window->m_hWnd)) topLevel->Close();
    Pump();
}

bool DropFiles(CWnd* window, POINT client, const std::vector<std::string>& files) {
    wxWindow* target = layer::ToWindow(window->m_hWnd);
    auto* dropTarget = target != nullptr ? dynamic_cast<wxFileDropTarget*>(target->GetDropTarget())
                                         : nullptr;
    if (dropTarget == nullptr) return false;
    if (dropTarget->OnDragOver(client.x, client.y, wxDragCopy) == wxDragNone) return false;
    wxArrayString names;
    for (const std::string& file : files) names.Add(wxString(file.c_str(), *wxConvFileName));
    return dropTarget->OnDropFiles(client.x, client.y, names);
}

std::string HintOf(CWnd* window) {
    wxWindow* control = layer::ToWindow(window->m_hWnd);
    wxToolTip* tip = control != nullptr ? control->GetToolTip() : nullptr;
    return tip != nullptr ? layer::FromWx(tip->GetTip()) : std::string();
}

RECT RectInDialog(CWnd* window) {
    wxWindow* control = layer::ToWindow(window->m_hWnd);
    if (control == nullptr) return RECT{0, 0, 0, 0};
    const wxRect rect = control->GetRect();
    return RECT{rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

bool IsRunning(CDialog& dialog) {
    auto* window = dynamic_cast<wxDialog*>(layer::ToWindow(dialog.m_hWnd));
    return window != nullptr && window->IsModal();
}

std::string TextOf(CDialog& dialog, int id) {
    std::string text;
    dialog.GetDlgItem(id)->GetWindowText(text);
    return text;
}

bool IsChecked(CDialog& dialog, int id) {
    return static_cast<CButton*>(dialog.GetDlgItem(id))->GetCheck() == BST_CHECKED;
}

namespace {

// Whether the X window is a shown top-level window of this process with this title.
bool IsOurWindowNamed(Display* display, Window window, const std::string& title) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return false;
    }
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool ours = false;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr && format == 32 && count == 1) {
        ours = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == getpid();
    }
    if (data != nullptr) XFree(data);
    if (!ours) return false;
    char* name = nullptr;
    const bool named = XFetchName(display, window, &name) && name != nullptr && title == name;
    if (name != nullptr) XFree(name);
    return named;
}

// The X window of a shown top-level window: a child of the root window, or of a window manager's
// frame there.
Window XWindowOf(wxWindow* topLevel) {
    Display* display = wxGetX11Display();
    if (display == nullptr || topLevel == nullptr) return None;
    const std::string title = layer::FromWx(topLevel->GetLabel());
    const std::function<Window(Window, int)> search = [&](Window parent, int depth) -> Window {
        Window root = None, parentOut = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return None;
        Window found = None;
        for (unsigned int i = 0; i < count && found == None; ++i) {
            if (IsOurWindowNamed(display, children[i], title)) found = children[i];
        }
        for (unsigned int i = 0; i < count && found == None && depth > 0; ++i) {
            found = search(children[i], depth - 1);
        }
        if (children != nullptr) XFree(children);
        return found;
    };
    return search(DefaultRootWindow(display), 2);
}

// X's sizes are the display's pixels; the toolkit's are larger by its scale factor.
double ScaleOf(wxWindow* window) { return window->GetContentScaleFactor(); }

}  // namespace

SizeLimits SizeLimitsOf(CWnd* topLevel) {
    SizeLimits limits;
    wxWindow* window = layer::ToWindow(topLevel->m_hWnd);
    const Window xWindow = XWindowOf(window);
    if (xWindow == None) {
        ADD_FAILURE_AT(__FILE__, __LINE__) << "the window is not on the screen";
        return limits;
    }
    XSizeHints hints;
    std::memset(&hints, 0, sizeof(hints));
    long supplied = 0;
    XGetWMNormalHints(wxGetX11Display(), xWindow, &hints, &supplied);
    const double scale = ScaleOf(window);
    // GTK writes "no limit" as a size no screen has.
    constexpr int kNoLimit = 1 << 24;
    if (hints.flags & PMinSize) {
        limits.minWidth = static_cast<int>(hints.min_width / scale + 0.5);
        limits.minHeight = static_cast<int>(hints.min_height / scale + 0.5);
    }
    if (hints.flags & PMaxSize) {
        limits.maxWidth = hints.max_width >= kNoLimit ? -1 : static_cast<int>(hints.max_width / scale + 0.5);
        limits.maxHeight = hints.max_height >= kNoLimit ? -1 : static_cast<int>(hints.max_height / scale + 0.5);
    }
    return limits;
}

bool ResizeAsTheUser(CWnd* topLevel, int width, int height) {
    wxWindow* window = layer::ToWindow(topLevel->m_hWnd);
    const Window xWindow = XWindowOf(window);
    if (xWindow == None) return false;
    const SizeLimits limits = SizeLimitsOf(topLevel);
    width = std::max(width, limits.minWidth);
    height = std::max(height, limits.minHeight);
    if (limits.maxWidth >= 0) width = std::min(width, limits.maxWidth);
    if (limits.maxHeight >= 0) height = std::min(height, limits.maxHeight);
    const double scale = ScaleOf(window);
    XResizeWindow(wxGetX11Display(), xWindow, static_cast<unsigned>(width * scale + 0.5),
                  static_cast<unsigned>(height * scale + 0.5));
    XFlush(wxGetX11Display());
    const wxSize wanted(width, height);
    const bool done = PumpUntil([&] { return window->GetClientSize() == wanted; });
    Pump();
    return done;
}

ScreenPicture PictureOnScreen(CWnd* window) {
    ScreenPicture picture;
    wxWindow* control = layer::ToWindow(window->m_hWnd);
    Display* display = wxGetX11Display();
    if (control == nullptr || display == nullptr) return picture;
    Pump();
    const double scale = control->GetContentScaleFactor();
    const wxPoint origin = control->ClientToScreen(wxPoint(0, 0));
    const wxSize size = control->GetClientSize();
    picture.width = static_cast<int>(size.x * scale + 0.5);
    picture.height = static_cast<int>(size.y * scale + 0.5);
    XImage* image = XGetImage(display, DefaultRootWindow(display), static_cast<int>(origin.x * scale + 0.5),
                              static_cast<int>(origin.y * scale + 0.5), static_cast<unsigned>(picture.width),
                              static_cast<unsigned>(picture.height), AllPlanes, ZPixmap);
    if (image == nullptr) return ScreenPicture{};
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back(RGB(static_cast<BYTE>((pixel >> 16) & 0xFF),
                                         static_cast<BYTE>((pixel >> 8) & 0xFF),
                                         static_cast<BYTE>(pixel & 0xFF)));
        }
    }
    XDestroyImage(image);
    return picture;
}

void SetThemeName(const char* name) {
    g_object_set(gtk_settings_get_default(), "gtk-theme-name", name, nullptr);
    Pump();
}

}  // namespace UiTesting
