// The hex view of the main dialog's panel: the control, with what the dialog asks of it beyond
// the control's own operations. Its context menu holds one more item, "Use selection as range",
// and it tells the dialog when its caret, its selection, its focus or whether it has data changed.
// Both reach the dialog as commands from the view (WM_COMMAND with the view's id and one of the
// codes below).
// It also goes to a byte, brings a match into sight on its middle row, keeps its place over a
// new load of the same file, and reads the bytes of a copy on a worker thread, so that a large
// copy shows the progress window with Cancel.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "HexCaretMouse.h"
#include "HexEditBase.h"

class CPanelHexView : public CHexEditBase {
public:
    // Codes of the view's commands to the dialog.
    enum : WORD {
        kUseSelectionAsRange = 0x8001,  // the menu item was chosen
        kStateChanged = 0x8002,         // the caret, the selection, the focus or the data changed
        kUseValueAsLength = 0x8003,     // a value of the submenu was chosen (ChosenLength)
    };
    // The command of the menu item, while the menu is open, and those of the values at the
    // caret in the submenu "Use value as length", one a reading of CaretValues.
    static constexpr UINT kUseSelectionCommand = 0x8101;
    static constexpr UINT kFirstValueCommand = 0x8110;

    // Where a length chosen from the submenu would be counted from: the range's start, when the
    // dialog's start field holds a valid address; nothing for the caret.
    void SetLengthBase(std::function<std::optional<hexview::HexPos>()> base) { m_lengthBase = std::move(base); }
    // The value last chosen from the submenu.
    ULONGLONG ChosenLength() const { return m_nChosenLength; }

    // The selection's first and last byte, in order and inside the data; false without one.
    bool GetSelectionRange(hexview::HexPos& nFirst, hexview::HexPos& nLast) const;
    bool HasFocusNow() const { return m_bFocused; }

    // The caret on byte nPos (high digit), that byte the selection, its row in sight as
    // BringIntoSight brings it.
    void GoTo(hexview::HexPos nPos);
    // Scrolls so that the bytes nFirst to nLast are in sight: a range whose rows all lie among
    // the complete rows stays where it is; another one lands on the middle row, with rows after
    // it in sight (see MiddleRowTarget).
    void BringIntoSight(hexview::HexPos nFirst, hexview::HexPos nLast);
    // The scroll positions for BringIntoSight, over plain numbers: the horizontal offset as the
    // control's ScrollIntoView gives it; the top row unchanged while every row of the range lies
    // among the complete rows, else the one that puts the range's rows in the middle of the
    // complete rows (the upper of two middle rows for an even count; a range of more rows than
    // fit starts on the top row), clamped to 0 and nMaxTopRow. A view lower than one row counts
    // as one row high. The ends may come in either order; without a layout nothing scrolls.
    static hexview::ScrollIntoViewResult MiddleRowTarget(hexview::HexPos nFirst, hexview::HexPos nLast,
                                                         const HexLayout& layout, hexview::HexPos nTopRow,
                                                         UINT nHorzOffset, hexview::HexPos nMaxTopRow,
                                                         UINT nMaxHorzOffset);

    // The view's colours: each column's background, the text on all three, and the view's own
    // background (around the columns, and all of an empty view). Under a light theme they are
    // the pale red, green and blue of the address, character and hex columns on light grey with
    // black text; under a dark theme the same hues at a low lightness, with light text. Each
    // column's text stands out from its background by 4.5:1 at least in both.
    struct Palette {
        COLORREF address;
        COLORREF characters;
        COLORREF hex;
        COLORREF text;
        COLORREF background;
    };
    static Palette ThemePalette(bool bDark);
    // Gives the view the palette of the desktop's theme as it is now. Each paint does it too, so
    // a change of the theme while the program runs shows at the next paint.
    void ApplyThemePalette(bool bRepaint);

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
    // The map's tooltip: the row's bytes in hex and decimal, their entropy with three decimals or
    // their one value (the words of kelto-cli --gaps), "sampled" while not every slice has been
    // read, and the piece there with its range.
    std::string MapTipText(const MapTip& tip) const override;
    // Says with a message box that the selection is too large for the clipboard.
    void CopyRefused(hexview::HexPos nCount) override;
    // Reads on a worker thread (RunInBackground): past half a second the progress window shows,
    // and its Cancel stops the copy, leaving the clipboard as it was.
    hexview::PieceRead ReadForCopy(const std::shared_ptr<hexview::HexByteSource>& pSource,
                                   hexview::HexPos nFirst, BYTE* pBuffer, std::size_t nCount) override;
    afx_msg void OnUseSelectionAsRange();
    afx_msg void OnPaint();
    afx_msg void OnUseValueAsLength(UINT nID);

    DECLARE_MESSAGE_MAP()

private:
    // The values the menu offered, by their command's order.
    std::vector<std::optional<ULONGLONG>> m_offeredLengths;
    ULONGLONG m_nChosenLength = 0;
    std::function<std::optional<hexview::HexPos>()> m_lengthBase;
};
