// Window scroll bars: the values the program sets, kept by the layer and shown by the toolkit's
// window scroll bars. The toolkit's scroll events arrive as WM_HSCROLL / WM_VSCROLL
// (CustomWindow.cpp), the thumb's drag position through SIF_TRACKPOS.
#include <algorithm>

#include "CustomWindow.h"

namespace {

using layer::CustomWindow;
using layer::ScrollBarState;

// Answers the Win32-style scroll bar calls for the horizontal and vertical bars of custom windows.
// Each call looks up the window and works on its ScrollBarState for the bar; changes to values or
// visibility are then passed on through ApplyScrollBar. Stored positions go through ClampPosition,
// which keeps them between nMin and the start of the last page. A handle that is no custom window,
// or an unsupported bar, yields 0 or FALSE and changes nothing.
bool IsWindowBar(int nBar) { return nBar == SB_HORZ || nBar == SB_VERT; }

// The largest position: the last page starts there.
int MaxPosition(const ScrollBarState& bar) {
    // For 0 to 99 with a page of 10 this is 90; a page of 0 counts as 1 and gives 99. The 64-bit
    // arithmetic keeps extreme ranges from overflowing.
    const long long last = static_cast<long long>(bar.nMax) - std::max<long long>(bar.nPage, 1) + 1;
    return static_cast<int>(std::clamp<long long>(last, bar.nMin, std::max(bar.nMin, bar.nMax)));
}

int ClampPosition(const ScrollBarState& bar, int position) {
    return std::clamp(position, bar.nMin, std::max(bar.nMin, MaxPosition(bar)));
}

}  // namespace

int SetScrollInfo(HWND hWnd, int nBar, const SCROLLINFO* lpScrollInfo, BOOL) {
    CustomWindow* window = layer::ToCustomWindow(hWnd);
    if (window == nullptr || lpScrollInfo == nullptr || !IsWindowBar(nBar)) return 0;
    ScrollBarState& bar = window->ScrollBar(nBar);
    const UINT mask = lpScrollInfo->fMask;
    // The order matters: the page is limited by the new range, and the position by both.
    if (mask & SIF_RANGE) {
        bar.nMin = lpScrollInfo->nMin;
        // A reversed range collapses to the single position nMin.
        bar.nMax = std::max(lpScrollInfo->nMin, lpScrollInfo->nMax);
    }
    if (mask & SIF_PAGE) {
        const long long range = static_cast<long long>(bar.nMax) - bar.nMin + 1;
        // A page of 500 on a range of 0 to 99 is stored as 100.
        bar.nPage = static_cast<UINT>(std::min<long long>(lpScrollInfo->nPage, range));
    }
    if (mask & SIF_POS) bar.nPos = lpScrollInfo->nPos;
    // Runs even without SIF_POS, since a shorter range or a larger page can leave the old position
    // past the end: 95 becomes 90 for 0 to 99 with a page of 10.
    bar.nPos = ClampPosition(bar, bar.nPos);
    bar.nTrackPos = bar.nPos;
    window->ApplyScrollBar(nBar);
    return bar.nPos;
}

// Writes only the fields that fMask asks for; the others keep the caller's values.
BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpScrollInfo) {
    CustomWindow* window = layer::ToCustomWindow(hWnd);
    if (window == nullptr || lpScrollInfo == nullptr || !IsWindowBar(nBar)) return FALSE;
    const ScrollBarState& bar = window->ScrollBar(nBar);
    const UINT mask = lpScrollInfo->fMask;
    if (mask & SIF_RANGE) {
        lpScrollInfo->nMin = bar.nMin;
        lpScrollInfo->nMax = bar.nMax;
    }
    if (mask & SIF_PAGE) lpScrollInfo->nPage = bar.nPage;
    if (mask & SIF_POS) lpScrollInfo->nPos = bar.nPos;
    if (mask & SIF_TRACKPOS) lpScrollInfo->nTrackPos = bar.nTrackPos;
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL) {
    CustomWindow* window = layer::ToCustomWindow(hWnd);
    if (window == nullptr || !IsWindowBar(nBar)) return 0;
    ScrollBarState& bar = window->ScrollBar(nBar);
    const int previous = bar.nPos;
    bar.nPos = ClampPosition(bar, nPos);
    bar.nTrackPos = bar.nPos;
    window->ApplyScrollBar(nBar);
    // The position before the call, whereas SetScrollInfo returns the new one.
    return previous;
}

// A result of 0 can be a real position or a failed lookup.
int GetScrollPos(HWND hWnd, int nBar) {
    CustomWindow* window = layer::ToCustomWindow(hWnd);
    return window != nullptr && IsWindowBar(nBar) ? window->ScrollBar(nBar).nPos : 0;
}

BOOL ShowScrollBar(HWND hWnd, int nBar, BOOL bShow) {
    CustomWindow* window = layer::ToCustomWindow(hWnd);
    if (window == nullptr || (!IsWindowBar(nBar) && nBar != SB_BOTH)) return FALSE;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (nBar != SB_BOTH && nBar != bar) continue;
        window->ScrollBar(bar).shown = bShow != FALSE;
        window->ApplyScrollBar(bar);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hWnd, UINT nBar, UINT nArrowFlags) {
    CustomWindow* window = layer::ToCustomWindow(hWnd);
    const int bars = static_cast<int>(nBar);
    if (window == nullptr || (!IsWindowBar(bars) && bars != SB_BOTH)) return FALSE;
    for (int bar : {SB_HORZ, SB_VERT}) {
        // No ApplyScrollBar follows: only the stored flags change here.
        if (bars == SB_BOTH || bars == bar) window->ScrollBar(bar).arrows = nArrowFlags;
    }
    return TRUE;
}
