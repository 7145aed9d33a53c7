// CHexEditBase's keyboard: caret movement by digit, byte, row, page and the fixed End and Home
// amounts, selection with Shift from the anchor, Tab to the dialog's next control, the Ctrl
// shortcuts of the edit commands, and typed hex digits that overwrite bytes in place. Which move
// a key asks for and what a digit is worth come from the core (HexKeys.h).
//
// Shift and Ctrl are read from the keyboard each time they matter; the control keeps no copy.
// A character code is taken whole: one above 255 is refused, never cut to its low bits.
#include "HexEditBase.h"
#include "HexKeys.h"

using hexview::kNone;

namespace {

bool IsKeyDown(int nVirtKey) { return ::GetKeyState(nVirtKey) < 0; }

}  // namespace

void CHexEditBase::MoveCaret(int nDelta, bool bHighNibble) {
    const bool bShift = IsKeyDown(VK_SHIFT);
    // Data of length 0 has no byte for the caret or a selection.
    if (!HasBytes()) return;
    if (!bShift) {
        m_nSelAnchor = kNone;
        m_nSelStart = kNone;
        m_nSelEnd = kNone;
    }
    const hexview::HexPosition target =
        hexview::MoveCaretTarget(m_nCaretPos, nDelta, bHighNibble, m_nLength);
    if (bShift && m_nSelAnchor != kNone) {
        const hexview::Selection selection = hexview::SelectionBetween(m_nSelAnchor, target.nPos);
        m_nSelStart = selection.nStart;
        m_nSelEnd = selection.nEnd;
    }
    ScrollIntoView(target.nPos, target.nPos, true);
    PlaceCaret(target.nPos, target.bHighNibble);
}

void CHexEditBase::OnKeyDown(UINT nChar, UINT, UINT) {
    // The first key pressed with Shift down (Shift itself included) sets the anchor.
    if (IsKeyDown(VK_SHIFT) && m_nSelAnchor == kNone && HasBytes()) m_nSelAnchor = m_nCaretPos;

    if (nChar == VK_TAB) {
        CWnd* parent = GetParent();
        CWnd* next = parent != nullptr ? parent->GetNextDlgTabItem(this, IsKeyDown(VK_SHIFT))
                                       : nullptr;
        if (next != nullptr) next->SetFocus();
        return;
    }
    // Page Up and Page Down count the rows of the current layout.
    if (m_bLayoutDirty && ::IsWindow(m_hWnd)) {
        CClientDC dc(this);
        RecalcLayout(&dc);
    }
    hexview::CaretMove move;
    if (hexview::CaretMoveForKey(nChar, m_bHighNibble, m_layout.nBytesPerRow,
                                 m_layout.nVisibleRows, move)) {
        MoveCaret(move.nDelta, move.bHighNibble);
    }
    // Every other key (Enter, Esc, Delete, Insert, Backspace, ...) does nothing here.
}

BOOL CHexEditBase::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && IsKeyDown(VK_CONTROL)) {
        switch (pMsg->wParam) {
        case 'A':
            OnEditSelectAll();
            return TRUE;
        case 'C':
            OnEditCopy();
            return TRUE;
        case 'V':
            OnEditPaste();
            return TRUE;
        default:
            break;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CHexEditBase::OnCharMessage(WPARAM wParam, LPARAM) {
    const UINT nChar = wParam > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT>(wParam);
    if (nChar == VK_BACK) return 1;
    return EnterDigit(nChar) ? 0 : 1;
}

bool CHexEditBase::EnterDigit(UINT nChar) {
    if (nChar > 255 || !HasBytes() || m_bReadOnly || m_nCaretPos >= m_nLength) return false;
    const int nValue = hexview::HexDigitValue(nChar);
    if (nValue < 0) return false;
    BYTE& nByte = m_pData[m_nCaretPos];
    nByte = hexview::ReplaceDigit(nByte, nValue, m_bHighNibble);
    // High digit: on to the low digit of the same byte; low digit: to the next byte's high digit
    // (or the last byte's low digit stays).
    if (m_bHighNibble) {
        MoveCaret(0, false);
    } else {
        MoveCaret(1, true);
    }
    Invalidate(TRUE);
    NotifyParent(EN_CHANGE);
    return true;
}
