// CHexEditBase's edit commands and context menu: copy the selection as "BinaryData" and as hex
// text, paste a "BinaryData" item over the bytes in place, select everything, and the menu with
// Copy and Paste. What each command does to the state is the clipboard controller's
// (HexClipboardController.h, with its choices where the plain rules leave a gap); the copy text
// and the paste count come from the core (HexClipboardText.h). A copy reads the selected bytes
// into one block, which the clipboard's offer keeps and makes both forms from when asked
// (HexClipboardOffer.h). When memory for the block runs out, the clipboard keeps what it held
// and a message says so.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Clipboard.h"
#include "HexClipboardOffer.h"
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

hexview::PieceRead CHexEditBase::ReadForCopy(const std::shared_ptr<hexview::HexByteSource>& pSource,
                                             hexview::HexPos nFirst, BYTE* pBuffer,
                                             std::size_t nCount) {
    WaitCursorScope wait;
    wait.Begin();
    return hexview::ReadInPieces(*pSource, nFirst, pBuffer, nCount, nullptr);
}

void CHexEditBase::CopyToClipboard(hexview::HexPos nFirst, hexview::HexPos nCount) {
    if (nCount > hexview::kMaxClipboardBytes) {
        CopyRefused(nCount);
        return;
    }
    // The text's lines follow the view's rows as they are now.
    EnsureLayout();
    const UINT nBytesPerRow = m_geometry.Layout().nBytesPerRow;
    const std::size_t n = static_cast<std::size_t>(nCount);
    std::unique_ptr<BYTE[]> pBytes(new (std::nothrow) BYTE[n]);
    if (!pBytes) {
        AfxMessageBox("There is not enough memory to copy the selection. The clipboard is "
                      "unchanged.",
                      MB_ICONEXCLAMATION);
        return;
    }
    const std::shared_ptr<hexview::HexByteSource> pSource = m_pSource;
    const hexview::PieceRead result = ReadForCopy(pSource, nFirst, pBytes.get(), n);
    if (result.stopped) return;
    // Bytes that cannot be read are not made up: nothing is copied.
    if (result.read.count != n) {
        // What the read learnt of the data, unless the view shows other data by now.
        if (pSource == m_pSource) {
            if (result.read.status == hexview::ReadStatus::Failed) m_nReadError = result.read.error;
            if (result.read.status == hexview::ReadStatus::Shrank) m_bDataShrank = true;
            NotifyIfChanged();
        }
        AfxMessageBox("The selection could not be read. The clipboard is unchanged.",
                      MB_ICONEXCLAMATION);
        return;
    }
    auto offer = std::make_unique<hexview::HexClipboardOffer>(m_nClipboardFormat, std::move(pBytes),
                                                              n, nFirst, nBytesPerRow);
    if (!TheClipboard().Offer(std::move(offer))) {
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
