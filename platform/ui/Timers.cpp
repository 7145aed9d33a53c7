// Timers of windows: those of the program's own classes are kept by their toolkit window; any
// other window's (a dialog's) are kept here until the window is destroyed.
#include "Timers.h"

#include <wx/timer.h>

#include <algorithm>
#include <map>
#include <memory>

#include "CustomWindow.h"
#include "Layer.h"

using layer::ToCustomWindow;

namespace {

// The timers of windows that are not of the program's own classes, by window.
std::map<HWND, std::map<UINT_PTR, std::unique_ptr<wxTimer>>> g_otherTimers;

bool StartOtherTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse) {
    wxWindow* window = layer::ToWindow(hWnd);
    if (window == nullptr) return false;
    auto& timers = g_otherTimers[hWnd];
    if (timers.empty()) {
        window->Bind(wxEVT_DESTROY, [hWnd, window](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetEventObject() == window) g_otherTimers.erase(hWnd);
        });
    }
    std::unique_ptr<wxTimer>& timer = timers[nIDEvent];
    if (!timer) {
        timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [hWnd, nIDEvent](wxTimerEvent&) {
            layer::DeliverQueuedMessage(layer::StampedMessage(hWnd, WM_TIMER, nIDEvent, 0));
        });
    }
    timer->Start(static_cast<int>(std::clamp<UINT>(nElapse, 1, INT32_MAX)));
    return true;
}

}  // namespace

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc) {
    if (lpTimerFunc != nullptr || nIDEvent == 0) return 0;
    if (layer::CustomWindow* window = ToCustomWindow(hWnd)) {
        window->StartTimer(nIDEvent, nElapse);
        return nIDEvent;
    }
    return StartOtherTimer(hWnd, nIDEvent, nElapse) ? nIDEvent : 0;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) {
    if (layer::CustomWindow* window = ToCustomWindow(hWnd)) return window->StopTimer(nIDEvent) ? TRUE : FALSE;
    // The timer object stays until its window goes: a timer may be killed from its own tick.
    const auto timers = g_otherTimers.find(hWnd);
    if (timers == g_otherTimers.end()) return FALSE;
    const auto found = timers->second.find(nIDEvent);
    if (found == timers->second.end() || !found->second->IsRunning()) return FALSE;
    found->second->Stop();
    return TRUE;
}
