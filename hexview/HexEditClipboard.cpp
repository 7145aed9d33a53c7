// CHexEditBase's edit commands and context menu: copy the selection as "BinaryData" and as hex
// text, paste a "BinaryData" item over the bytes in place, select everything, and the menu with
// Copy and Paste. What each command does to the state is the clipboard controller's
// (HexClipboardController.h, with its choices where the plain rules leave a gap); the copy text
// and the paste count come from the core (HexClipboardText.h). When memory for the copy runs
// out, the clipboard keeps what it held and a message says so.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "Clipboard.h"
#include "HexClipboardText.h"
#include "HexEditBase.h"
#include "Messages.h"

namespace {

// The menu's position when the keyboard asked for it, in client coordinates.
constexpr POINT kKeyboardMenuPoint{5, 5};

}  // namespace

void CHexEditBase::OnEditCopy() { Dispatch(hexview::HexInput{hexview::HexInput::Kind::kCopy}); }

void CHexEditBase::CopyRefused(hexview::HexPos) {
    AfxMessageBox("The selection is too large for the clipboard. The clipboard is unchanged.",
                  MB_ICONEXCLAMATION);
}

void CHexEditBase::CopyToClipboard(hexview::HexPos nFirst, hexview::HexPos nCount) {
    if (nCount >= hexview::kMaxClipboardBytes) {
        CopyRefused(nCount);
        return;
    }
    // The text's lines follow the view's rows as they are now.
    EnsureLayout();
    const std::size_t n = static_cast<std::size_t>(nCount);
    std::vector<ClipboardItem> items;
    try {
        items.resize(2);
        items[0].format = m_nClipboardFormat;
        items[0].data.resize(hexview::kCountSize + n);
        for (std::size_t i = 0; i < hexview::kCountSize; ++i) {
            items[0].data[i] = static_cast<BYTE>((nCount >> (8 * i)) & 0xFF);
        }
        BYTE* pBytes = items[0].data.data() + hexview::kCountSize;
        // Bytes that cannot be read are not made up: nothing is copied.
        const hexview::ReadResult read = m_pSource->Read(nFirst, pBytes, n);
        if (read.count != n) {
            if (read.status == hexview::ReadStatus::Failed) m_nReadError = read.error;
            if (read.status == hexview::ReadStatus::Shrank) m_bDataShrank = true;
            NotifyIfChanged();
            AfxMessageBox("The selection could not be read. The clipboard is unchanged.",
                          MB_ICONEXCLAMATION);
            return;
        }
        const std::string text =
            hexview::BuildCopyTextAt(pBytes, n, nFirst, m_geometry.Layout().nBytesPerRow);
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
    // The clipboard is read only when a paste could write.
    if (m_bReadOnly || m_pData == nullptr) return;  // only bytes in memory are written
    IClipboardSink& clipboard = TheClipboard();
    if (!clipboard.IsFormatAvailable(m_nClipboardFormat)) return;
    std::vector<BYTE> block;
    if (!clipboard.GetItem(m_nClipboardFormat, block)) return;
    hexview::HexInput input{hexview::HexInput::Kind::kPaste};
    input.pasteBlock = &block;
    Dispatch(input);
}

void CHexEditBase::OnEditSelectAll() {
    Dispatch(hexview::HexInput{hexview::HexInput::Kind::kSelectAll});
}

void CHexEditBase::OnContextMenu(CWnd*, POINT point) {
    POINT menuPoint = point;
    hexview::HexInput input{hexview::HexInput::Kind::kContextMenu};
    input.fromKeyboard = point.x == -1 && point.y == -1;
    if (input.fromKeyboard) {
        menuPoint = kKeyboardMenuPoint;
        ClientToScreen(&menuPoint);
    } else {
        input.point = point;
        ScreenToClient(&input.point);
    }
    // Outside the selection, a right click ends it and takes the caret along.
    Dispatch(input);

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
