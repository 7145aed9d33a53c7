// The hex view of the main dialog's panel.
#include "PanelHexView.h"

#include <algorithm>
#include <mutex>

#include "BackgroundExtraction.h"
#include "ExtractProgress.h"
#include "Messages.h"
#include "Resource.h"

namespace {

constexpr const char* kUseSelectionText = "Use selection as range";

// The copy's progress as the progress window shows it.
class CopyProgressText : public BackgroundProgress {
public:
    explicit CopyProgressText(std::size_t total) : m_total(total) {}

    // Called by the read between pieces; answers whether to go on.
    bool Update(std::size_t done) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = done;
        }
        return !StopRequested();
    }

    ProgressWindowText Poll() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ProgressWindowText text;
        text.finished = m_finished;
        AfxLoadString(IDS_PHASE_COPYING_SELECTION, text.phase);
        text.bytes = FormatProgramString(IDS_PROGRESS_BYTES, {ByteSizeText(static_cast<double>(m_done)),
                                                              ByteSizeText(static_cast<double>(m_total))});
        text.percent = m_total > 0 ? static_cast<int>(m_done * 100 / m_total) : 0;
        return text;
    }

private:
    const std::size_t m_total;
    std::size_t m_done = 0;
};

}  // namespace

BEGIN_MESSAGE_MAP(CPanelHexView, CHexEditBase)
    ON_COMMAND(CPanelHexView::kUseSelectionCommand, &CPanelHexView::OnUseSelectionAsRange)
END_MESSAGE_MAP()

bool CPanelHexView::GetSelectionRange(hexview::HexPos& nFirst, hexview::HexPos& nLast) const {
    const std::optional<hexview::HexRange> range = m_state.selection.Range();
    if (!range || !HasBytes()) return false;
    nFirst = range->First();
    nLast = std::min<hexview::HexPos>(range->Last(), m_nLength - 1);
    return nFirst <= nLast;
}

void CPanelHexView::GoTo(hexview::HexPos nPos) {
    if (!HasBytes() || nPos >= m_nLength) return;
    EnsureLayout();
    Change([&](hexview::HexStateEditor& editor) {
        m_state.selection.anchor.reset();
        editor.SetSelection(std::optional<hexview::HexPos>(nPos),
                            std::optional<hexview::HexPos>(nPos), false, true);
        editor.ScrollIntoView(hexview::HexRange{nPos, nPos}, true);
        editor.PlaceCaret(hexview::HexCaret{nPos, true});
    });
}

CPanelHexView::Place CPanelHexView::GetPlace() const {
    return Place{m_state.caret.byte, m_state.caret.highDigit, TopRow(), m_state.scroll.horzOffset,
                 m_state.selection.Range()};
}

void CPanelHexView::RestorePlace(const Place& place) {
    if (!HasBytes()) return;
    // The limits of the new data come from a layout made now.
    if (::IsWindow(m_hWnd)) RecalcLayout();
    SetTopRow(place.nTopRow, true);
    SetHorzOffset(place.nHorzOffset, true);
    if (place.nCaretPos < m_nLength) PlaceCaret(place.nCaretPos, place.bHighNibble);
    if (place.selection && place.selection->Last() < m_nLength) {
        SetSelectionRange(place.selection->start, place.selection->end, false, true);
    }
}

void CPanelHexView::CopyRefused(hexview::HexPos nCount) {
    AfxMessageBox(FormatProgramString(IDS_CLIPBOARD_TOO_LARGE, {GroupedDecimal(nCount)}).c_str(),
                  MB_ICONEXCLAMATION);
}

hexview::PieceRead CPanelHexView::ReadForCopy(const std::shared_ptr<hexview::HexByteSource>& pSource,
                                              hexview::HexPos nFirst, BYTE* pBuffer, std::size_t nCount) {
    WaitCursorScope wait;
    wait.Begin();
    CopyProgressText progress(nCount);
    hexview::PieceRead result;
    RunInBackground(this, progress, [&] {
        result = hexview::ReadInPieces(*pSource, nFirst, pBuffer, nCount,
                                       [&](std::size_t done) { return progress.Update(done); });
    });
    return result;
}

void CPanelHexView::PrepareContextMenu(CMenu* pMenu) {
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING | (HasSelection() ? 0 : MF_GRAYED | MF_DISABLED),
                      kUseSelectionCommand, kUseSelectionText);
}

void CPanelHexView::OnUseSelectionAsRange() { NotifyParent(kUseSelectionAsRange); }

void CPanelHexView::ViewChanged() { NotifyParent(kStateChanged); }
