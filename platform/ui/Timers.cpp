// Timers of windows of the program's own classes, kept by their toolkit window.
#include "Timers.h"

#include "CustomWindow.h"

using layer::ToCustomWindow;

UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc) {
    layer::CustomWindow* window = ToCustomWindow(hWnd);
    if (window == nullptr || lpTimerFunc != nullptr || nIDEvent == 0) return 0;
    window->StartTimer(nIDEvent, nElapse);
    return nIDEvent;
}

BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent) {
    layer::CustomWindow* window = ToCustomWindow(hWnd);
    return window != nullptr && window->StopTimer(nIDEvent) ? TRUE : FALSE;
}
