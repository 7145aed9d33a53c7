// CHexEditBase's caret, selection and mouse: the byte under a point, the system caret on one
// digit, scrolling a range into view, selecting with the mouse (with auto-scroll while dragging
// above or below the view), and the focus. The arithmetic is the core's (HexCaretMouse.h).
#include "HexCaretMouse.h"
#include "HexEditBase.h"

using hexview::kNone;

void CHexEditBase::PointToPosition(const POINT& pt, UINT& nPos, bool& bHighNibble) const {
    const hexview::HexPosition position =
        hexview::PointToPosition(pt, m_layout, m_nTopRow, m_nHorzOffset, m_nLength);
    nPos = position.nPos;
    bHighNibble = position.bHighNibble;
}

void CHexEditBase::PlaceCaret(UINT nPos, bool bHighNibble) {
    m_nCaretPos = nPos;
    m_bHighNibble = bHighNibble;
    if (!HasBytes() || !::IsWindow(m_hWnd)) return;
    if (m_bLayoutDirty) {
        CClientDC dc(this);
        RecalcLayout(&dc);
    }
    const hexview::CaretPlacement caret =
        hexview::CaretGeometry(m_layout, m_nTopRow, m_nHorzOffset, m_nLength, nPos, bHighNibble);
    if (!caret.bVisible || CWnd::GetFocus() != this) {
        RemoveCaret();
        return;
    }
    // The caret is made again only when its size changes; otherwise it only moves.
    if (hexview::CaretNeedsCreating(m_bCaretCreated, m_nCaretWidth, m_nCaretHeight, caret)) {
        ::CreateCaret(m_hWnd, nullptr, static_cast<int>(caret.nWidth),
                      static_cast<int>(caret.nHeight));
        m_nCaretWidth = caret.nWidth;
        m_nCaretHeight = caret.nHeight;
        m_bCaretCreated = true;
    }
    ::SetCaretPos(caret.x, caret.y);
    ::ShowCaret(m_hWnd);
}

void CHexEditBase::RemoveCaret() {
    // Only the caret this control made: the program has one caret, and another control may
    // hold it now.
    if (m_bCaretCreated) ::DestroyCaret();
    m_bCaretCreated = false;
}

void CHexEditBase::ScrollIntoView(UINT nFirst, UINT nLast, bool bRepaint) {
    const hexview::ScrollIntoViewResult target = hexview::ScrollIntoView(
        nFirst, nLast, m_layout, m_nTopRow, m_nHorzOffset, m_nMaxTopRow, m_nMaxHorzOffset);
    if (target.bSetTopRow) SetTopRow(target.nTopRow, false);
    if (target.bSetHorzOffset) SetHorzOffset(target.nHorzOffset, false);
    Repaint(bRepaint);
}

void CHexEditBase::StartAutoScroll(const POINT& pt, int nStep, WORD nDelay) {
    if (!HasBytes()) return;
    m_ptAutoScroll = pt;
    m_nAutoScrollStep = nStep;
    m_nAutoScrollDelay = nDelay;
    // A timer that runs keeps its countdown; the new delay counts from the next step on.
    if (!m_bAutoScrollActive && IsMultiLine()) {
        m_bAutoScrollActive = true;
        m_nAutoScrollCountdown = nDelay;
        ::SetTimer(m_hWnd, hexview::kAutoScrollTimer, hexview::kAutoScrollPeriod, nullptr);
    }
}

void CHexEditBase::StopAutoScroll() {
    if (!m_bAutoScrollActive) return;
    m_bAutoScrollActive = false;
    ::KillTimer(m_hWnd, hexview::kAutoScrollTimer);
}

void CHexEditBase::SelectToCaret() {
    if (m_nSelAnchor != kNone) {
        const hexview::Selection selection = hexview::SelectionBetween(m_nSelAnchor, m_nCaretPos);
        m_nSelStart = selection.nStart;
        m_nSelEnd = selection.nEnd;
    }
    Repaint(true);
}

void CHexEditBase::OnSetFocus(CWnd*) {
    if (m_pData == nullptr) return;
    PlaceCaret(m_nCaretPos, m_bHighNibble);
    // The selection has other colours with the focus.
    Repaint(true);
}

void CHexEditBase::OnKillFocus(CWnd*) {
    RemoveCaret();
    Default();
    Repaint(true);
}

void CHexEditBase::OnLButtonDown(UINT, POINT point) {
    SetFocus();
    if (!HasBytes()) return;
    PointToPosition(point, m_nCaretPos, m_bHighNibble);
    PlaceCaret(m_nCaretPos, m_bHighNibble);
    m_rcDragDetect = hexview::DragDetectRect(point, GetSystemMetrics(SM_CXDRAG),
                                             GetSystemMetrics(SM_CYDRAG));
    // The click ends the selection (its picture stays until the button-up repaints) and
    // anchors the next one here. Shift plays no part.
    m_nSelStart = kNone;
    m_nSelAnchor = m_nCaretPos;
    ::SetCapture(m_hWnd);
}

void CHexEditBase::OnMouseMove(UINT nFlags, POINT point) {
    if (!HasBytes() || !(nFlags & MK_LBUTTON) || m_nSelAnchor == kNone) return;
    if (hexview::IsPointInRect(m_rcDragDetect, point)) return;
    m_rcDragDetect = hexview::kNoDragRect;

    const hexview::DragAutoScroll scroll =
        hexview::AutoScrollForDragPoint(point, m_layout.rcView, IsMultiLine());
    switch (scroll.action) {
        case hexview::DragAutoScroll::Action::kStart:
            StartAutoScroll(point, scroll.nStep, scroll.nDelay);
            m_ptAutoScroll = point;
            break;
        case hexview::DragAutoScroll::Action::kKeep:
            m_ptAutoScroll = point;
            break;
        case hexview::DragAutoScroll::Action::kStop:
            StopAutoScroll();
            break;
    }
    PointToPosition(point, m_nCaretPos, m_bHighNibble);
    PlaceCaret(m_nCaretPos, m_bHighNibble);
    SelectToCaret();
}

void CHexEditBase::OnTimer(UINT_PTR nIDEvent) {
    if (!HasBytes() || !m_bAutoScrollActive || nIDEvent != hexview::kAutoScrollTimer) {
        return;
    }
    const hexview::AutoScrollTick tick =
        hexview::TickAutoScroll(m_nAutoScrollCountdown, m_nAutoScrollDelay);
    m_nAutoScrollCountdown = tick.nCountdown;
    if (!tick.bStep) return;
    ScrollRows(m_nAutoScrollStep, false);
    PointToPosition(m_ptAutoScroll, m_nCaretPos, m_bHighNibble);
    PlaceCaret(m_nCaretPos, m_bHighNibble);
    SelectToCaret();
}

void CHexEditBase::OnLButtonUp(UINT, POINT) {
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    StopAutoScroll();
    Repaint(true);
}

void CHexEditBase::OnLButtonDblClk(UINT, POINT point) {
    SetFocus();
    if (!HasBytes()) return;
    PointToPosition(point, m_nCaretPos, m_bHighNibble);
    PlaceCaret(m_nCaretPos, m_bHighNibble);
    m_nSelStart = m_nCaretPos;
    m_nSelEnd = m_nCaretPos;
    Repaint(true);
}
