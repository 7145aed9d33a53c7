// The hex view of the main dialog's panel.
#include "PanelHexView.h"

#include <algorithm>

namespace {

constexpr const char* kUseSelectionText = "Use selection as range";

}  // namespace

BEGIN_MESSAGE_MAP(CPanelHexView, CHexEditBase)
    ON_COMMAND(CPanelHexView::kUseSelectionCommand, &CPanelHexView::OnUseSelectionAsRange)
END_MESSAGE_MAP()

bool CPanelHexView::GetSelectionRange(UINT& nFirst, UINT& nLast) const {
    if (!HasSelection() || !HasBytes()) return false;
    nFirst = std::min(m_nSelStart, m_nSelEnd);
    nLast = std::min(std::max(m_nSelStart, m_nSelEnd), m_nLength - 1);
    return nFirst <= nLast;
}

void CPanelHexView::GoTo(UINT nPos) {
    if (!HasBytes() || nPos >= m_nLength) return;
    if (m_bLayoutDirty && ::IsWindow(m_hWnd)) {
        CClientDC dc(this);
        RecalcLayout(&dc);
    }
    m_nSelAnchor = hexview::kNone;
    SetSelection(nPos, nPos, false, true);
    ScrollIntoView(nPos, nPos, true);
    PlaceCaret(nPos, true);
}

CPanelHexView::Place CPanelHexView::GetPlace() const {
    return Place{m_nCaretPos, m_bHighNibble, m_nTopRow, m_nHorzOffset};
}

void CPanelHexView::RestorePlace(const Place& place) {
    if (!HasBytes()) return;
    // The limits of the new data come from a layout made now.
    if (::IsWindow(m_hWnd)) {
        CClientDC dc(this);
        RecalcLayout(&dc);
    }
    SetTopRow(place.nTopRow, true);
    SetHorzOffset(place.nHorzOffset, true);
    if (place.nCaretPos < m_nLength) PlaceCaret(place.nCaretPos, place.bHighNibble);
}

void CPanelHexView::PrepareContextMenu(CMenu* pMenu) {
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING | (HasSelection() ? 0 : MF_GRAYED | MF_DISABLED),
                      kUseSelectionCommand, kUseSelectionText);
}

void CPanelHexView::OnUseSelectionAsRange() { NotifyParent(kUseSelectionAsRange); }

LRESULT CPanelHexView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND hWnd = m_hWnd;
    const LRESULT result = CHexEditBase::WindowProc(message, wParam, lParam);
    if (message == WM_SETFOCUS) m_bFocused = true;
    if (message == WM_KILLFOCUS) m_bFocused = false;
    if (m_hWnd != hWnd || !::IsWindow(m_hWnd)) return result;
    if (m_nCaretPos != m_nToldCaret || m_nSelStart != m_nToldSelStart ||
        m_nSelEnd != m_nToldSelEnd || m_bFocused != m_bToldFocused) {
        m_nToldCaret = m_nCaretPos;
        m_nToldSelStart = m_nSelStart;
        m_nToldSelEnd = m_nSelEnd;
        m_bToldFocused = m_bFocused;
        NotifyParent(kStateChanged);
    }
    return result;
}
