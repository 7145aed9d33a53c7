// Window classes of the program's own windows and their creation (WindowClasses.cpp).
#pragma once

#include <exception>

#include "UiTypes.h"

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
