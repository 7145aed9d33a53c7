// Driving windows from tests.
#include "UiTesting.h"

#include <cstdio>
#include <memory>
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
