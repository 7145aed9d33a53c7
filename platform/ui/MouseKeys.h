// Mouse capture and the state of the keys (MouseKeys.cpp).
#pragma once

#include "UiTypes.h"

// While a window has the capture, it receives the mouse's messages wherever the mouse is.
HWND SetCapture(HWND hWnd);
HWND GetCapture();
BOOL ReleaseCapture();

using SHORT = std::int16_t;
// The key's state now: the high bit (0x8000, a negative SHORT) while it is down.
SHORT GetKeyState(int nVirtKey);
