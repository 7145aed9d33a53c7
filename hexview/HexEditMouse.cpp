// CHexEditBase's caret, selection and mouse: the byte under a point, the system caret on one
// digit, scrolling a range into view, the mouse messages and the focus. What a click, a drag or a
// timer tick does to the state is the mouse controller's (HexMouseController.h); these handlers
// read the message, pass it on, and carry out what it asks for.
#include <climits>

#include "HexEditBase.h"

namespace {

hexview::HexInput MouseInput(hexview::HexInput::Kind kind, POINT point, UINT nFlags = 0) {
    hexview::HexInput input{kind};
    input.point = point;
    input.leftButton = (nFlags & MK_LBUTTON) != 0;
    return input;
}

}  // namespace

void CHexEditBase::PointToPosition(const POINT& pt, UINT& nPos, bool& bHighNibble) const {
    const std::optional<hexview::HexCaret> caret =
        m_geometry.HitTest(pt, m_state.scroll, m_nLength);
    nPos = caret ? hexview::ToEdgePosition(caret->byte) : hexview::kNone;
    bHighNibble = caret && caret->highDigit;
}

void CHexEditBase::PlaceCaret(hexview::HexPos nPos, bool bHighNibble) {
    Change([&](hexview::HexStateEditor& editor) {
        editor.PlaceCaret(hexview::HexCaret{nPos, bHighNibble});
    });
}

void CHexEditBase::ShowSystemCaret() {
    if (!HasBytes() || !::IsWindow(m_hWnd)) return;
    EnsureLayout();
    const hexview::CaretPlacement caret =
        m_geometry.CaretRect(m_state.scroll, m_nLength, m_state.caret);
    if (!caret.bVisible || CWnd::GetFocus() != this) {
        RemoveCaret();
        return;
    }
    // The caret is made again only when its size changes; otherwise it only moves.
    if (hexview::CaretNeedsCreating(m_bCaretCreated, m_nCaretWidth, m_nCaretHeight, caret)) {
        ::CreateCaret(m_hWnd, nullptr, static_cast<int>(caret.nWidth),
                      static_cast<int>(caret.nHeight));
        m_nCaretWidth = caret.nWidth;
        m_nCaretHeight = caret.nHeight;
        m_bCaretCreated = true;
    }
    ::SetCaretPos(caret.x, caret.y);
    ::ShowCaret(m_hWnd);
}

void CHexEditBase::RemoveCaret() {
    // Only the caret this control made: the program has one caret, and another control may
    // hold it now.
    if (m_bCaretCreated) ::DestroyCaret();
    m_bCaretCreated = false;
}

void CHexEditBase::ScrollIntoView(hexview::HexPos nFirst, hexview::HexPos nLast, bool bRepaint) {
    Change([&](hexview::HexStateEditor& editor) {
        editor.ScrollIntoView(hexview::HexRange{nFirst, nLast}, bRepaint);
    });
}

void CHexEditBase::OnSetFocus(CWnd*) {
    m_bFocused = true;
    if (HasData()) {
        ShowSystemCaret();
        // The selection has other colours with the focus.
        Repaint(true);
    }
    NotifyIfChanged();
}

void CHexEditBase::OnKillFocus(CWnd*) {
    RemoveCaret();
    Default();
    Repaint(true);
    m_bFocused = false;
    NotifyIfChanged();
}

void CHexEditBase::OnLButtonDown(UINT, POINT point) {
    // The focus first: its own handler runs before the click changes anything.
    SetFocus();
    Dispatch(MouseInput(hexview::HexInput::Kind::kButtonDown, point));
}

void CHexEditBase::OnMouseMove(UINT nFlags, POINT point) {
    if (m_bShowMap) UpdateMapTip(point);
    Dispatch(MouseInput(hexview::HexInput::Kind::kMouseMove, point, nFlags));
}

void CHexEditBase::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == hexview::kMapTimer) {
        // What the map's worker found shows. The timer ends once the worker is done and its
        // last picture painted, and also when a repaint it asked for did not come (a view out
        // of sight): the next paint starts it again.
        const bool bNoPaintCame = m_bMapRepaintAsked;
        if (bNoPaintCame || (m_map.Version() == m_nMapVersionPainted && !m_map.Running())) {
            ::KillTimer(m_hWnd, hexview::kMapTimer);
            m_bMapTimerOn = false;
        } else if (m_map.Version() != m_nMapVersionPainted) {
            Invalidate(FALSE);
            m_bMapRepaintAsked = true;
        }
        return;
    }
    hexview::HexInput input{hexview::HexInput::Kind::kTimer};
    input.key = nIDEvent > UINT_MAX ? 0 : static_cast<UINT>(nIDEvent);
    Dispatch(input);
}

void CHexEditBase::OnLButtonUp(UINT, POINT point) {
    Dispatch(MouseInput(hexview::HexInput::Kind::kButtonUp, point));
}

void CHexEditBase::OnLButtonDblClk(UINT, POINT point) {
    SetFocus();
    Dispatch(MouseInput(hexview::HexInput::Kind::kDoubleClick, point));
}
