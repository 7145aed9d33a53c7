// CHexEditBase's keyboard: key-down messages, typed characters and the Ctrl shortcuts of the
// edit commands. Each message reads Shift and Ctrl once and passes a plain input to the
// controllers (HexKeyController.h, HexDigitController.h, HexClipboardController.h).
//
// A character code is taken whole: one above 255 is refused, never cut to its low bits.
#include "HexEditBase.h"
#include "HexKeys.h"

namespace {

bool IsKeyDown(int nVirtKey) { return ::GetKeyState(nVirtKey) < 0; }

}  // namespace

void CHexEditBase::MoveCaret(int nDelta, bool bHighNibble) {
    const bool bShift = IsKeyDown(VK_SHIFT);
    Change([&](hexview::HexStateEditor& editor) {
        editor.MoveCaret(nDelta, bHighNibble, bShift);
    });
}

void CHexEditBase::OnKeyDown(UINT nChar, UINT, UINT) {
    hexview::HexInput input{hexview::HexInput::Kind::kKeyDown};
    input.key = nChar;
    input.shift = IsKeyDown(VK_SHIFT);
    input.control = IsKeyDown(VK_CONTROL);
    // Page Up and Page Down count the rows of the current layout.
    if (nChar != VK_TAB) EnsureLayout();
    Dispatch(input);
}

BOOL CHexEditBase::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN) {
        hexview::HexInput input{hexview::HexInput::Kind::kShortcut};
        input.control = IsKeyDown(VK_CONTROL);
        input.key = pMsg->wParam > 0xFFFFFFFFu ? 0 : static_cast<UINT>(pMsg->wParam);
        if (input.control && Dispatch(input)) return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CHexEditBase::OnCharMessage(WPARAM wParam, LPARAM) {
    hexview::HexInput input{hexview::HexInput::Kind::kChar};
    input.key = wParam > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<UINT>(wParam);
    input.shift = IsKeyDown(VK_SHIFT);
    return Dispatch(input) ? 0 : 1;
}
