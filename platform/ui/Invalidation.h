// Invalidation of windows (Invalidation.cpp).
#pragma once

#include "UiTypes.h"

// A window paints on WM_PAINT, which follows once the program's loop is idle.

// Marks the rectangle (nullptr: the whole client area) for painting; with bErase, WM_ERASEBKGND
// comes before the WM_PAINT.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// Forgets that the window needs painting (the toolkit may still paint it).
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// TRUE while a part of the window waits for its WM_PAINT; the rectangle is the client area.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Paints a waiting window at once.
BOOL UpdateWindow(HWND hWnd);
