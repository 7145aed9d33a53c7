// Timers of windows (Timers.cpp).
#pragma once

#include "UiTypes.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
// Every nElapse milliseconds the window receives WM_TIMER with the id in wParam; the message
// passes PreTranslateMessage like a posted one. Setting an id that runs restarts it. Timers end
// with KillTimer or with their window. Timer procedures are not supported (pass nullptr).
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);
