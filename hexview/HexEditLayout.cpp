// CHexEditBase's layout and scrolling: the font's cell measured when the font is set, the layout
// computed from that cell, the client size and the settings, the scroll bars, scrolling by rows
// and pixels, and the size, scroll and wheel messages. The arithmetic is the core's (HexLayout.h,
// HexGeometry.h, HexStateEditor.h).
#include <algorithm>
#include <climits>

#include "HexEditBase.h"

namespace {

// Caps an unsigned extent at INT_MAX before the cast, so the result is never negative and the
// scroll handlers can negate it for a step up or left: 0xFFFFFFFF becomes 2147483647, not -1.
int SignedExtent(UINT nValue) { return static_cast<int>(std::min<UINT>(nValue, INT_MAX)); }

SCROLLINFO ScrollInfoOf(const hexview::ScrollBarValues& values) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    // SIF_DISABLENOSCROLL greys a bar with nothing to scroll instead of hiding it; hiding stays
    // with ShowScrollBar in UpdateScrollBars.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = values.nMin;
    info.nMax = values.nMax;
    info.nPage = values.nPage;
    info.nPos = values.nPos;
    return info;
}

}  // namespace

// Takes the digit 0 as the cell of the whole grid: its character width and the height of its text
// extent. RecalcLayout reads both, so a changed font needs this call before the next layout.
void CHexEditBase::MeasureCell() {
    // On a DC of the window once there is one: at its content scale, as the paint draws.
    CClientDC dc(::IsWindow(m_hWnd) ? this : nullptr);
    CFont* pOldFont = dc.SelectObject(&m_font);
    m_nCellWidth = 0;
    dc.GetCharWidth('0', '0', &m_nCellWidth);
    SIZE extent{0, 0};
    dc.GetTextExtentPoint32("0", 1, &extent);
    m_nCellHeight = extent.cy;
    if (pOldFont != nullptr) dc.SelectObject(pOldFont);
}

// Rebuilds m_geometry from the cell, the client area and the settings. It needs an existing window
// and does not check for one; EnsureLayout does.
void CHexEditBase::RecalcLayout() {
    m_bLayoutDirty = false;
    hexview::LayoutInput input{};
    input.nCharWidth = m_nCellWidth;
    input.nRowHeight = m_nCellHeight;
    // The client area without the scroll bars shown now: the layout decides the bars itself.
    GetClientRect(&input.rcClient);
    input.nVertBarWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    input.nHorzBarHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    const DWORD dwStyle = GetStyle();
    // GetClientRect leaves out a bar that is showing, so its room is added back: 583 pixels beside
    // a 17-pixel bar count as 600. The input is then the same with the bar shown or hidden, and
    // the layout can't flip between the two.
    if (dwStyle & WS_VSCROLL) input.rcClient.right += input.nVertBarWidth;
    if (dwStyle & WS_HSCROLL) input.rcClient.bottom += input.nHorzBarHeight;
    input.bMultiLine = IsMultiLine();
    input.nBytesPerRowSetting = m_nBytesPerRowSetting;
    input.bAutoBytesPerRow = m_bAutoBytesPerRow;
    input.nAddressDigits = m_nAddressDigits;
    input.bShowAddress = m_bShowAddress;
    input.bShowCharacters = m_bShowCharacters;
    input.nLength = m_nLength;
    input.nMapWidth = m_bShowMap ? hexview::kMapRoom : 0;
    m_geometry = hexview::HexGeometry::Compute(input);
    // The new layout may have fewer rows or a narrower content, which would leave the old scroll
    // position past the end.
    m_state.scroll = m_geometry.Clamped(m_state.scroll);
    // The scroll bars follow once the message being handled is done, never from in here.
    PostMessage(hexview::kUpdateScrollBarsMessage, 0, 0);
}

// Without a window the flag stays set, so the first call after the window exists computes the
// layout.
void CHexEditBase::EnsureLayout() {
    if (m_bLayoutDirty && ::IsWindow(m_hWnd)) RecalcLayout();
}

void CHexEditBase::UpdateScrollBars() {
    if (!IsMultiLine()) return;
    const HexLayout& layout = m_geometry.Layout();
    hexview::HexScrollPosition& scroll = m_state.scroll;
    const hexview::ScrollBarValues vertical =
        hexview::VerticalScrollBar(layout, scroll.topRow, m_geometry.MaxTopRow());
    if (vertical.bShow) {
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
        ::EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
        // The limit is asked of m_geometry again after the bar is shown, in case showing it led to
        // a new layout.
        scroll.topRow = std::min<hexview::HexPos>(scroll.topRow, m_geometry.MaxTopRow());
        const SCROLLINFO info = ScrollInfoOf(vertical);
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    } else {
        ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    }

    const hexview::ScrollBarValues horizontal =
        hexview::HorizontalScrollBar(layout, scroll.horzOffset, m_geometry.MaxHorzOffset());
    if (horizontal.bShow) {
        ::EnableScrollBar(m_hWnd, SB_HORZ, ESB_ENABLE_BOTH);
        ::ShowScrollBar(m_hWnd, SB_HORZ, TRUE);
        scroll.horzOffset = std::min(scroll.horzOffset, m_geometry.MaxHorzOffset());
        const SCROLLINFO info = ScrollInfoOf(horizontal);
        ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    } else {
        ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
    }
}

// This and the next three methods hand their work to the state editor through Change. The lambdas
// capture the parameters by reference, so Change has to run them before it returns.
void CHexEditBase::SetTopRow(hexview::HexPos nRow, bool bRepaint) {
    Change([&](hexview::HexStateEditor& editor) { editor.SetTopRow(nRow, bRepaint); });
}

void CHexEditBase::SetHorzOffset(UINT nPixels, bool bRepaint) {
    Change([&](hexview::HexStateEditor& editor) { editor.SetHorzOffset(nPixels, bRepaint); });
}

void CHexEditBase::ScrollRows(int nDelta, bool bRepaint) {
    Change([&](hexview::HexStateEditor& editor) { editor.ScrollRows(nDelta, bRepaint); });
}

void CHexEditBase::ScrollPixels(int nDelta, bool bRepaint) {
    Change([&](hexview::HexStateEditor& editor) { editor.ScrollPixels(nDelta, bRepaint); });
}

LRESULT CHexEditBase::OnUpdateScrollBars(WPARAM, LPARAM) {
    UpdateScrollBars();
    return 0;
}

// RecalcLayout is called outright, as a new size need not have set m_bLayoutDirty. The caret comes
// after it because its rectangle is computed from the new geometry. The bars are set at once,
// besides the update that RecalcLayout posts.
void CHexEditBase::OnSize(UINT, int, int) {
    Default();
    RecalcLayout();
    ShowSystemCaret();
    UpdateScrollBars();
}

void CHexEditBase::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
    if (!HasData()) return;
    const int nPage = SignedExtent(m_geometry.Layout().nFullRows);
    switch (nSBCode) {
        case SB_LINEUP: ScrollRows(-1, true); break;
        case SB_LINEDOWN: ScrollRows(1, true); break;
        case SB_PAGEUP: ScrollRows(-nPage, true); break;
        case SB_PAGEDOWN: ScrollRows(nPage, true); break;
        case SB_THUMBTRACK: {
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            if (::GetScrollInfo(m_hWnd, SB_VERT, &info)) {
                // The bar's position is an int while a row is a HexPos, so the geometry turns one
                // into the other. If the track position can't be read, the view stays where it is.
                SetTopRow(m_geometry.TopRowForScrollPosition(info.nTrackPos), true);
            }
            break;
        }
        default: break;  // SB_THUMBPOSITION, SB_TOP, SB_BOTTOM, SB_ENDSCROLL
    }
}

void CHexEditBase::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    if (!HasData()) return;
    const int nCharWidth = SignedExtent(m_geometry.Layout().nCharWidth);
    const int nViewWidth = SignedExtent(hexview::ViewWidth(m_geometry.Layout()));
    switch (nSBCode) {
        case SB_LINELEFT: ScrollPixels(-nCharWidth, true); break;
        case SB_LINERIGHT: ScrollPixels(nCharWidth, true); break;
        case SB_PAGELEFT: ScrollPixels(-nViewWidth, true); break;
        case SB_PAGERIGHT: ScrollPixels(nViewWidth, true); break;
        case SB_THUMBTRACK: {
            // The 32-bit track position; the message's 16 bits only when the bar has none.
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            // A negative position is raised to 0 before the cast, which would turn -1 into
            // 4294967295.
            const UINT nTrack = ::GetScrollInfo(m_hWnd, SB_HORZ, &info)
                                    ? static_cast<UINT>(std::max(info.nTrackPos, 0))
                                    : nPos;
            SetHorzOffset(nTrack, true);
            break;
        }
        default: break;  // SB_THUMBPOSITION, SB_LEFT, SB_RIGHT, SB_ENDSCROLL
    }
}

BOOL CHexEditBase::OnMouseWheel(UINT, short zDelta, POINT) {
    ScrollRows(hexview::WheelRows(zDelta), true);
    return TRUE;
}
