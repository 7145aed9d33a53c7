// The hex view of the main dialog's panel: the control, with what the dialog asks of it beyond
// the control's own operations. Its context menu holds one more item, "Use selection as range",
// and it tells the dialog when its caret, its selection, its focus or whether it has data changed.
// Both reach the dialog as commands from the view (WM_COMMAND with the view's id and one of the
// codes below).
// It also goes to a byte, and keeps its place over a new load of the same file, and it reads the
// bytes of a copy on a worker thread, so that a large copy shows the progress window with Cancel.
#pragma once

#include "HexEditBase.h"

class CPanelHexView : public CHexEditBase {
public:
    // Codes of the view's commands to the dialog.
    enum : WORD {
        kUseSelectionAsRange = 0x8001,  // the menu item was chosen
        kStateChanged = 0x8002,         // the caret, the selection, the focus or the data changed
    };
    // The command of the menu item, while the menu is open.
    static constexpr UINT kUseSelectionCommand = 0x8101;

    // The selection's first and last byte, in order and inside the data; false without one.
    bool GetSelectionRange(hexview::HexPos& nFirst, hexview::HexPos& nLast) const;
    bool HasFocusNow() const { return m_bFocused; }

    // The caret on byte nPos (high digit), that byte the selection, its row in sight.
    void GoTo(hexview::HexPos nPos);

    // Where the user is in the view: the caret, the scroll position and the selection.
    struct Place {
        hexview::HexPos nCaretPos = 0;
        bool bHighNibble = true;
        hexview::HexPos nTopRow = 0;
        UINT nHorzOffset = 0;
        std::optional<hexview::HexRange> selection;
    };
    Place GetPlace() const;
    // Puts the caret, the scroll position and the selection back, each as far as it still lies
    // inside the data (a selection only when all of it does).
    void RestorePlace(const Place& place);

protected:
    void PrepareContextMenu(CMenu* pMenu) override;
    void ViewChanged() override;
    // Says with a message box that the selection is too large for the clipboard.
    void CopyRefused(hexview::HexPos nCount) override;
    // Reads on a worker thread (RunInBackground): past half a second the progress window shows,
    // and its Cancel stops the copy, leaving the clipboard as it was.
    hexview::PieceRead ReadForCopy(const std::shared_ptr<hexview::HexByteSource>& pSource,
                                   hexview::HexPos nFirst, BYTE* pBuffer, std::size_t nCount) override;
    afx_msg void OnUseSelectionAsRange();

    DECLARE_MESSAGE_MAP()
};
