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
    const std::optional<hexview::HexRange> range = m_state.selection.Range();
    if (!range || !HasBytes()) return false;
    nFirst = hexview::NarrowPosition(range->First());
    nLast = hexview::NarrowPosition(std::min<hexview::HexPos>(range->Last(), m_nLength - 1));
    return nFirst <= nLast;
}

void CPanelHexView::GoTo(UINT nPos) {
    if (!HasBytes() || nPos >= m_nLength) return;
    EnsureLayout();
    Change([&](hexview::HexStateEditor& editor) {
        m_state.selection.anchor.reset();
        editor.SetSelection(nPos, nPos, false, true);
        editor.ScrollIntoView(hexview::HexRange{nPos, nPos}, true);
        editor.PlaceCaret(hexview::HexCaret{nPos, true});
    });
}

CPanelHexView::Place CPanelHexView::GetPlace() const {
    return Place{GetCaretPosition(), m_state.caret.highDigit, TopRow(),
                 m_state.scroll.horzOffset};
}

void CPanelHexView::RestorePlace(const Place& place) {
    if (!HasBytes()) return;
    // The limits of the new data come from a layout made now.
    if (::IsWindow(m_hWnd)) RecalcLayout();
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

void CPanelHexView::ViewChanged() { NotifyParent(kStateChanged); }
