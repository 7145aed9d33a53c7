// The caret (Caret.cpp).
#pragma once

#include "UiTypes.h"

// One per program, a block drawn inverted over its window's paint, blinking.

struct HBITMAP__;
using HBITMAP = HBITMAP__*;

// A new caret for the window (any other caret goes), hidden until ShowCaret. Only solid carets
// exist: hBitmap must be nullptr.
BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hWnd);
BOOL HideCaret(HWND hWnd);
BOOL SetCaretPos(int x, int y);
// The last position given to SetCaretPos, in the client coordinates of the window that set it;
// it stays after the caret is destroyed.
BOOL GetCaretPos(LPPOINT lpPoint);
UINT GetCaretBlinkTime();
// 0 stops the blinking: the caret stays on.
BOOL SetCaretBlinkTime(UINT nMilliseconds);
