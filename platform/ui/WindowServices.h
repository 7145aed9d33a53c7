// What windows of the program's own classes get from the layer besides messages: window classes
// and creation, invalidation, window scroll bars, the caret, mouse capture, timers, the state of
// the keys, and the names of clipboard formats. These windows paint themselves (WM_PAINT with
// the device contexts of Gdi.h) and receive their input as the messages of UiTypes.h.
#pragma once

#include <exception>

#include "UiTypes.h"

class CWnd;

// ---------------------------------------------------------------------------------------------
// Window classes and creation

using WNDPROC = LRESULT (*)(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;

// Class styles. CS_DBLCLKS: a second click in quick succession arrives as WM_LBUTTONDBLCLK;
// without it, as a second WM_LBUTTONDOWN. The redraw styles repaint the whole window whenever
// its size changes.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

// What a new window is made of; WM_NCCREATE carries a pointer to it in lParam.
struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    UINT_PTR hMenu;  // a child window's id
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCT = CREATESTRUCT*;

// Nothing the layer's windows need travels in a creation context; Create accepts one.
class CCreateContext {};

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_NCCREATE = 0x0081;

// The program's module: there is one, and window classes belong to it.
HINSTANCE AfxGetInstanceHandle();

// Registers a window class under its name. TRUE also when a class of that name is already
// registered; that class stays as it was.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);
// The registered class of that name; FALSE when there is none.
BOOL GetClassInfo(HINSTANCE hInstance, const char* lpszClass, WNDCLASS* lpWndClass);

// Creates a child window of a registered class. The class's window procedure receives
// WM_NCCREATE, with a CREATESTRUCT, and only that; when it answers 0 the window is destroyed and
// nullptr returned. Every later message goes through the object bound to the window (by the
// window procedure or the creator, with SubclassWindow) or, without one, gets the layer's default
// processing. Windows without a parent are not made: the program's own windows are controls.
HWND CreateWindowEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                    DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                    UINT_PTR nID, HINSTANCE hInstance, void* lpParam);

// The window procedure of classes without one of their own: WM_NCCREATE succeeds, and as that
// is the only message a class's procedure receives here, everything else answers 0.
LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Standard cursors for window classes.
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_IBEAM = 32513;
HCURSOR LoadCursor(HINSTANCE hInstance, UINT nIDCursor);

// Thrown when a resource the program cannot do without (a stock object, a window class) is
// not to be had.
class CResourceException : public std::exception {
public:
    const char* what() const noexcept override { return "A required resource is not available."; }
};
[[noreturn]] void AfxThrowResourceException();

// ---------------------------------------------------------------------------------------------
// Invalidation: a window paints on WM_PAINT, which follows once the program's loop is idle.

// Marks the rectangle (nullptr: the whole client area) for painting; with bErase, WM_ERASEBKGND
// comes before the WM_PAINT.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// Forgets that the window needs painting (the toolkit may still paint it).
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// TRUE while a part of the window waits for its WM_PAINT; the rectangle is the client area.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Paints a waiting window at once.
BOOL UpdateWindow(HWND hWnd);

// ---------------------------------------------------------------------------------------------
// Window scroll bars

class CScrollBar;  // scroll bar controls: the program uses the window's own bars only

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

// Codes of WM_HSCROLL and WM_VSCROLL (low word of wParam; the high word carries the 16-bit
// thumb position for SB_THUMBTRACK and SB_THUMBPOSITION).
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// The values of one scroll bar: positions from nMin to nMax, of which nPage are visible at a
// time, so the position runs from nMin to nMax - nPage + 1. nTrackPos: where the user drags
// the thumb during SB_THUMBTRACK.
struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;

// The layer keeps the values it was given and answers them back. A shown bar whose range is
// no longer than its page cannot be drawn disabled on this desktop; it is hidden until the range
// grows again (with or without SIF_DISABLENOSCROLL). Returns the new position.
int SetScrollInfo(HWND hWnd, int nBar, const SCROLLINFO* lpScrollInfo, BOOL bRedraw);
// FALSE for windows without window scroll bars of their own. SIF_TRACKPOS gives the position of
// the last thumb drag (the current position when there was none).
BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpScrollInfo);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int GetScrollPos(HWND hWnd, int nBar);
BOOL ShowScrollBar(HWND hWnd, int nBar, BOOL bShow);
// The arrows of this desktop's scroll bars cannot be disabled one by one: the flags are kept.
BOOL EnableScrollBar(HWND hWnd, UINT nBar, UINT nArrowFlags);

// ---------------------------------------------------------------------------------------------
// The caret: one per program, a block drawn inverted over its window's paint, blinking.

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

// ---------------------------------------------------------------------------------------------
// Mouse capture, timers, keys

// While a window has the capture, it receives the mouse's messages wherever the mouse is.
HWND SetCapture(HWND hWnd);
HWND GetCapture();
BOOL ReleaseCapture();

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
// Every nElapse milliseconds the window receives WM_TIMER with the id in wParam; the message
// passes PreTranslateMessage like a posted one. Setting an id that runs restarts it. Timers end
// with KillTimer or with their window. Timer procedures are not supported (pass nullptr).
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR nIDEvent);

using SHORT = std::int16_t;
// The key's state now: the high bit (0x8000, a negative SHORT) while it is down.
SHORT GetKeyState(int nVirtKey);

// ---------------------------------------------------------------------------------------------
// Clipboard formats

// The id of a format name: the same id for the same name, from 0xC000 on.
UINT RegisterClipboardFormat(const char* lpszFormat);
