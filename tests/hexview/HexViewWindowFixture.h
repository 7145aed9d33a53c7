// What the hex view's window tests share: the control and short readers of its public state, a
// dialog that holds it the way the main dialog does (edit 1012, multi-line, bound with
// DDX_Control), the painted picture of a window, and small helpers for points, messages and
// scrolling.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"
#include "DialogTemplate.h"
#include "Gdi.h"
#include "HexEditBase.h"
#include "UiTesting.h"

namespace hexviewtest {

constexpr int kViewId = 1012;
constexpr int kSelfCreatingId = 1020;

// The control as the tests use it: its public interface, with the size and paint messages that
// reach it counted.
class TestHexEdit : public CHexEditBase {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        ++preCreateCalls;
        return CHexEditBase::PreCreateWindow(cs);
    }

    // Counts the size and paint messages, the traces of a view at work.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SIZE || message == WM_PAINT) ++layoutMessages;
        return CHexEditBase::WindowProc(message, wParam, lParam);
    }

    int preCreateCalls = 0;
    int layoutMessages = 0;
};

// A dialog with the hex view's edit 1012 (multi-line, borderless so that its client area is its
// rectangle), an OK button to take the focus, and optionally a "CHexEditBase_SC" control 1020.
// WM_COMMAND that reaches the dialog is noted.
class HexViewDialog : public CDialog {
public:
    struct Command {
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit HexViewDialog(bool withSelfCreating = false, DWORD viewStyle = ES_MULTILINE);

    TestHexEdit view;
    bool bindView = true;
    std::vector<Command> commands;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<DialogItemTemplate> m_items;
    DialogTemplate m_template{};
};

// Runs `script` inside the running dialog and fails the test when the dialog did not run it.
void RunInDialog(HexViewDialog& dialog, const std::function<void()>& script);

// Lets the toolkit handle what is waiting (size changes, posted messages, paints) until it is idle.
void Settle();

// Gives the window the keyboard focus and waits until it has it (fails the test otherwise).
void Focus(CWnd& window);

// Puts the control at (10, 10) with a client area of the given size and waits until the
// toolkit has given it that size.
void PlaceView(CWnd& view, int width, int height);

// Gives the control a font whose "0" is `charWidth` pixels wide, if one of the desktop's
// monospace sizes has it; false when none has.
bool UseFontWithCharWidth(CHexEditBase& view, int charWidth);

// Lays the control out now, as a change of its size does.
void Layout(CHexEditBase& view);

// The control's state as its public interface shows it, positions as that interface speaks them
// (0xFFFFFFFF for none).
inline UINT SelStart(const CHexEditBase& view) {
    return hexview::ToEdgePosition(view.GetState().selection.start);
}
inline UINT SelEnd(const CHexEditBase& view) {
    return hexview::ToEdgePosition(view.GetState().selection.end);
}
inline UINT SelAnchor(const CHexEditBase& view) {
    return hexview::ToEdgePosition(view.GetState().selection.anchor);
}
inline UINT CaretByte(const CHexEditBase& view) { return view.GetCaretPosition(); }
inline bool CaretHigh(const CHexEditBase& view) { return view.GetState().caret.highDigit; }
inline UINT TopRow(const CHexEditBase& view) {
    return hexview::NarrowPosition(view.GetState().scroll.topRow);
}
inline UINT HorzOffset(const CHexEditBase& view) { return view.GetState().scroll.horzOffset; }
inline UINT MaxTopRow(const CHexEditBase& view) { return view.GetGeometry().MaxTopRow(); }
inline UINT MaxHorzOffset(const CHexEditBase& view) { return view.GetGeometry().MaxHorzOffset(); }
inline const HexLayout& LayoutOf(const CHexEditBase& view) { return view.GetGeometry().Layout(); }
inline const hexview::HexDragState& DragOf(const CHexEditBase& view) {
    return view.GetState().drag;
}
inline UINT SystemCaretWidth(const CHexEditBase& view) {
    return static_cast<UINT>(view.GetSystemCaretSize().cx);
}
inline UINT SystemCaretHeight(const CHexEditBase& view) {
    return static_cast<UINT>(view.GetSystemCaretSize().cy);
}

// The control's colours, one field each.
struct Colors {
    COLORREF addressBk, addressText, charsBk, charsText, hexBk, hexText, background;
    COLORREF selBkActive, selTextActive, selBkInactive, selTextInactive;
};
Colors ColorsOf(const CHexEditBase& view);

// The caret onto a byte and digit as a caret key puts it: the selection and the anchor end, and
// the caret's row is scrolled into view. Needs data; Shift must be up.
void PutCaret(CHexEditBase& view, UINT nPos, bool bHighNibble);

// The top row moved with the scroll bar's line steps until it is `row` or stops at its limit.
void ScrollToRow(CHexEditBase& view, UINT row);
// The horizontal offset moved with the scroll bar's character steps until it is `pixels`, or
// the nearest step below it, or stops at its limit.
void ScrollToOffset(CHexEditBase& view, UINT pixels);

// The window's client area as its paint draws it (caret included), read back pixel by pixel.
class Picture {
public:
    explicit Picture(CWnd& window);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF At(int x, int y) const;
    // Whether some pixel of the rectangle has the colour, give or take `tolerance` per channel.
    bool Contains(const RECT& area, COLORREF color, int tolerance = 0) const;
    // Whether every pixel of the rectangle has the colour.
    bool AllOf(const RECT& area, COLORREF color) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<BYTE> m_bits;
};

// Client point of the first digit (high) or the second (low) of byte `nPos`, in the middle of
// the digit, for a byte on the screen.
POINT DigitPoint(const CHexEditBase& view, UINT nPos, bool bHighNibble);

LRESULT SendMouse(CWnd& window, UINT message, POINT point, WPARAM flags = 0);

std::vector<BYTE> Counting(std::size_t length);

}  // namespace hexviewtest
