// Window scroll bars (ScrollBars.cpp).
#pragma once

#include "UiTypes.h"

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
