// CHexEditBase's layout and scrolling: the layout computation from the font and the client size,
// the scroll bars, scrolling by rows and pixels, and the size, scroll and wheel messages. The
// arithmetic is the core's (HexLayout.h).
#include <algorithm>
#include <climits>

#include "HexEditBase.h"

namespace {

int ToScrollPosition(UINT nValue) { return static_cast<int>(std::min<UINT>(nValue, INT_MAX)); }

int SignedExtent(UINT nValue) { return static_cast<int>(std::min<UINT>(nValue, INT_MAX)); }

SCROLLINFO ScrollInfoOf(const hexview::ScrollBarValues& values) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = values.nMin;
    info.nMax = values.nMax;
    info.nPage = values.nPage;
    info.nPos = values.nPos;
    return info;
}

}  // namespace

void CHexEditBase::RecalcLayout(CDC* pDC) {
    m_bLayoutDirty = false;
    CFont* pOldFont = pDC->SelectObject(&m_font);
    int nCharWidth = 0;
    pDC->GetCharWidth('0', '0', &nCharWidth);
    SIZE extent{0, 0};
    pDC->GetTextExtentPoint32("0", 1, &extent);
    if (pOldFont != nullptr) pDC->SelectObject(pOldFont);

    hexview::LayoutInput input{};
    input.nCharWidth = nCharWidth;
    input.nRowHeight = extent.cy;
    // The client area without the scroll bars shown now: the layout decides the bars itself.
    GetClientRect(&input.rcClient);
    input.nVertBarWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    input.nHorzBarHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    const DWORD dwStyle = GetStyle();
    if (dwStyle & WS_VSCROLL) input.rcClient.right += input.nVertBarWidth;
    if (dwStyle & WS_HSCROLL) input.rcClient.bottom += input.nHorzBarHeight;
    input.bMultiLine = IsMultiLine();
    input.nBytesPerRowSetting = m_nBytesPerRowSetting;
    input.bAutoBytesPerRow = m_bAutoBytesPerRow;
    input.nAddressDigits = m_nAddressDigits;
    input.bShowAddress = m_bShowAddress;
    input.bShowCharacters = m_bShowCharacters;
    input.nLength = m_nLength;
    const hexview::LayoutResult result = hexview::ComputeLayout(input);

    m_layout = result.layout;
    m_nMaxTopRow = result.nMaxTopRow;
    m_nMaxHorzOffset = result.nMaxHorzOffset;
    hexview::ClampScrollPositions(result, m_nTopRow, m_nHorzOffset);
    // The scroll bars follow once the message being handled is done, never from in here.
    PostMessage(hexview::kUpdateScrollBarsMessage, 0, 0);
}

void CHexEditBase::UpdateScrollBars() {
    if (!IsMultiLine()) return;
    const hexview::ScrollBarValues vertical =
        hexview::VerticalScrollBar(m_layout, m_nTopRow, m_nMaxTopRow);
    if (vertical.bShow) {
        ::ShowScrollBar(m_hWnd, SB_VERT, TRUE);
        ::EnableScrollBar(m_hWnd, SB_VERT, ESB_ENABLE_BOTH);
        m_nTopRow = std::min(m_nTopRow, m_nMaxTopRow);
        const SCROLLINFO info = ScrollInfoOf(vertical);
        ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
    } else {
        ::ShowScrollBar(m_hWnd, SB_VERT, FALSE);
    }

    const hexview::ScrollBarValues horizontal =
        hexview::HorizontalScrollBar(m_layout, m_nHorzOffset, m_nMaxHorzOffset);
    if (horizontal.bShow) {
        ::EnableScrollBar(m_hWnd, SB_HORZ, ESB_ENABLE_BOTH);
        ::ShowScrollBar(m_hWnd, SB_HORZ, TRUE);
        m_nHorzOffset = std::min(m_nHorzOffset, m_nMaxHorzOffset);
        const SCROLLINFO info = ScrollInfoOf(horizontal);
        ::SetScrollInfo(m_hWnd, SB_HORZ, &info, TRUE);
    } else {
        ::ShowScrollBar(m_hWnd, SB_HORZ, FALSE);
    }
}

void CHexEditBase::SetTopRow(UINT nRow, bool bRepaint) {
    if (!IsMultiLine()) return;
    nRow = std::min(nRow, m_nMaxTopRow);
    ::SetScrollPos(m_hWnd, SB_VERT, ToScrollPosition(nRow), TRUE);
    if (nRow != m_nTopRow && bRepaint && ::IsWindow(m_hWnd)) Invalidate();
    m_nTopRow = nRow;
    // The caret follows its byte, or goes when the byte left the visible rows.
    PlaceCaret(m_nCaretPos, m_bHighNibble);
}

void CHexEditBase::SetHorzOffset(UINT nPixels, bool bRepaint) {
    nPixels = std::min(nPixels, m_nMaxHorzOffset);
    ::SetScrollPos(m_hWnd, SB_HORZ, ToScrollPosition(nPixels), TRUE);
    if (nPixels != m_nHorzOffset && bRepaint) {
        m_nHorzOffset = nPixels;
        if (::IsWindow(m_hWnd)) {
            Invalidate();
            PlaceCaret(m_nCaretPos, m_bHighNibble);
        }
    }
    m_nHorzOffset = nPixels;
}

void CHexEditBase::ScrollRows(int nDelta, bool bRepaint) {
    SetTopRow(hexview::ScrollTarget(m_nTopRow, nDelta, UINT_MAX), bRepaint);
}

void CHexEditBase::ScrollPixels(int nDelta, bool bRepaint) {
    SetHorzOffset(hexview::ScrollTarget(m_nHorzOffset, nDelta, UINT_MAX), bRepaint);
}

LRESULT CHexEditBase::OnUpdateScrollBars(WPARAM, LPARAM) {
    UpdateScrollBars();
    return 0;
}

void CHexEditBase::OnSize(UINT, int, int) {
    Default();
    CClientDC dc(this);
    RecalcLayout(&dc);
    PlaceCaret(m_nCaretPos, m_bHighNibble);
    UpdateScrollBars();
}

void CHexEditBase::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
    if (m_pData == nullptr) return;
    const int nPage = SignedExtent(m_layout.nFullRows);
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
                SetTopRow(static_cast<UINT>(std::max(info.nTrackPos, 0)), true);
            }
            break;
        }
        default: break;  // SB_THUMBPOSITION, SB_TOP, SB_BOTTOM, SB_ENDSCROLL
    }
}

void CHexEditBase::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    if (m_pData == nullptr) return;
    const int nCharWidth = SignedExtent(m_layout.nCharWidth);
    const int nViewWidth = SignedExtent(hexview::ViewWidth(m_layout));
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
