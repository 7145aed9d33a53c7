// CHexEditBase's edit commands and context menu: copy the selection as "BinaryData" and as hex
// text, paste a "BinaryData" item over the bytes in place, select everything, and the menu with
// Copy and Paste. The copy text and the paste count come from the core (HexClipboardText.h).
//
// Choices where the plain rules leave a gap:
// - A selection whose ends stand in the wrong order is copied in order, and an end past the data
//   is taken as the last byte, so no byte outside the data is read.
// - A "BinaryData" item that claims more bytes than it holds pastes the bytes it holds; one too
//   short to hold its count is no item of this format and pastes nothing.
// - A paste that would write no byte (count 0, or a caret on no byte) changes nothing: caret,
//   selection and bytes stay, and the parent hears nothing.
// - When memory for the copy runs out, the clipboard keeps what it held and a message says so.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "Clipboard.h"
#include "HexClipboardText.h"
#include "HexEditBase.h"
#include "Messages.h"

using hexview::kNone;

namespace {

// The menu's position when the keyboard asked for it, in client coordinates.
constexpr POINT kKeyboardMenuPoint{5, 5};

}  // namespace

void CHexEditBase::OnEditCopy() {
    if (m_nSelStart == kNone || m_nSelEnd == kNone || !HasBytes()) return;
    UINT nFirst = std::min(m_nSelStart, m_nSelEnd);
    const UINT nLast = std::min(std::max(m_nSelStart, m_nSelEnd), m_nLength - 1);
    if (nFirst >= m_nLength) return;
    // The text's lines follow the view's rows as they are now.
    if (m_bLayoutDirty && ::IsWindow(m_hWnd)) {
        CClientDC dc(this);
        RecalcLayout(&dc);
    }

    std::vector<ClipboardItem> items;
    try {
        const std::size_t nCount = std::size_t{nLast} - nFirst + 1;
        const std::string text =
            hexview::BuildCopyText(m_pData, m_nLength, nFirst, nLast, m_layout.nBytesPerRow);
        items.resize(2);
        items[0].format = m_nClipboardFormat;
        items[0].data.resize(hexview::kCountSize + nCount);
        for (std::size_t i = 0; i < hexview::kCountSize; ++i) {
            items[0].data[i] = static_cast<BYTE>((nCount >> (8 * i)) & 0xFF);
        }
        std::memcpy(items[0].data.data() + hexview::kCountSize, m_pData + nFirst, nCount);
        items[1].format = CF_TEXT;
        items[1].data.reserve(text.size() + 1);
        items[1].data.assign(text.begin(), text.end());
        items[1].data.push_back(0);
    } catch (const std::bad_alloc&) {
        AfxMessageBox("There is not enough memory to copy the selection. The clipboard is "
                      "unchanged.",
                      MB_ICONEXCLAMATION);
        return;
    }
    if (!TheClipboard().SetItems(items)) {
        AfxMessageBox("The clipboard cannot be opened. The selection was not copied.",
                      MB_ICONEXCLAMATION);
    }
}

void CHexEditBase::OnEditPaste() {
    if (m_bReadOnly || m_pData == nullptr) return;
    IClipboardSink& clipboard = TheClipboard();
    if (!clipboard.IsFormatAvailable(m_nClipboardFormat)) return;
    std::vector<BYTE> block;
    if (!clipboard.GetItem(m_nClipboardFormat, block) || block.size() < hexview::kCountSize) return;

    const UINT nPos = HasSelection() ? m_nSelStart : m_nCaretPos;
    UINT nCount = 0;
    for (std::size_t i = 0; i < hexview::kCountSize; ++i) nCount |= static_cast<UINT>(block[i]) << (8 * i);
    const UINT n = hexview::PasteByteCount(nPos, nCount, m_nLength, block.size());
    if (n == 0) return;

    std::memcpy(m_pData + nPos, block.data() + hexview::kCountSize, n);
    SetSelection(nPos, nPos + n - 1, true, false);
    PlaceCaret(nPos + n - 1, false);
    Invalidate(TRUE);
    NotifyParent(EN_CHANGE);
}

void CHexEditBase::OnEditSelectAll() {
    if (!HasBytes()) return;
    SetSelection(0, m_nLength - 1, false, true);
}

void CHexEditBase::OnContextMenu(CWnd*, POINT point) {
    POINT menuPoint = point;
    if (point.x == -1 && point.y == -1) {
        // Asked for by the keyboard: caret and selection stay.
        menuPoint = kKeyboardMenuPoint;
        ClientToScreen(&menuPoint);
    } else if (HasBytes()) {
        POINT client = point;
        ScreenToClient(&client);
        UINT nPos = 0;
        bool bHighNibble = true;
        PointToPosition(client, nPos, bHighNibble);
        const bool bInSelection = HasSelection() && m_nSelStart <= nPos && nPos <= m_nSelEnd;
        if (!bInSelection) {
            if (HasSelection()) SetSelection(kNone, kNone, false, true);
            PlaceCaret(nPos, true);
        }
    }

    CMenu menu;
    if (!menu.CreatePopupMenu()) return;
    constexpr UINT kUnavailable = MF_GRAYED | MF_DISABLED;
    menu.AppendMenu(MF_STRING | (HasSelection() ? 0 : kUnavailable), ID_EDIT_COPY,
                    m_strCopy.c_str());
    const bool bCanPaste =
        !m_bReadOnly && TheClipboard().IsFormatAvailable(m_nClipboardFormat);
    menu.AppendMenu(MF_STRING | (bCanPaste ? 0 : kUnavailable), ID_EDIT_PASTE,
                    m_strPaste.c_str());
    PrepareContextMenu(&menu);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, menuPoint.x, menuPoint.y,
                        this);
    menu.DestroyMenu();
}
