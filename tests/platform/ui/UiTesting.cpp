// Driving windows from tests.
#include "UiTesting.h"

#include <cstdio>
#include <memory>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include "Layer.h"

namespace UiTesting {
namespace {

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
    const auto ready = [handle]() {
        auto* topLevel = dynamic_cast<wxTopLevelWindow*>(layer::ToWindow(handle));
        return topLevel != nullptr && topLevel->IsShownOnScreen() && topLevel->IsActive() &&
               wxWindow::FindFocus() != nullptr;
    };
    // Without a window manager, nobody hands the keyboard to a new window after another one
    // closed; the dialog asks for it as a window manager would give it.
    if (!PumpUntil(ready, 1000)) {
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
    Pump(50);
    simulator.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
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
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        } else if (wxTheApp != nullptr) {
            wxTheApp->ProcessPendingEvents();
        }
        wxMilliSleep(5);
    }
}

void Pump(int milliseconds) {
    PumpUntil([]() { return false; }, milliseconds);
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

}  // namespace UiTesting
