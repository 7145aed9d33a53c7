// What the hex view's window tests share: a control whose state the tests can read, a dialog that
// holds it the way the main dialog does (edit 1012, multi-line, bound with DDX_Control), the
// painted picture of a window, and small helpers for points and messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Dialog.h"
#include "DialogTemplate.h"
#include "Gdi.h"
#include "HexEditBase.h"
#include "UiTesting.h"

namespace hexviewtest {

constexpr int kViewId = 1012;
constexpr int kSelfCreatingId = 1020;

// One 32-bit field of the control's state under the name the tests know it by, read and written
// as the control's interface speaks positions: 0xFFFFFFFF for "none".
class EdgeField {
public:
    EdgeField(std::function<UINT()> get, std::function<void(UINT)> set)
        : m_get(std::move(get)), m_set(std::move(set)) {}
    EdgeField(const EdgeField&) = delete;
    EdgeField& operator=(const EdgeField&) = delete;

    operator UINT() const { return m_get(); }
    EdgeField& operator=(UINT value) {
        m_set(value);
        return *this;
    }
    friend std::ostream& operator<<(std::ostream& out, const EdgeField& field) {
        return out << static_cast<UINT>(field);
    }

private:
    std::function<UINT()> m_get;
    std::function<void(UINT)> m_set;
};

// The control with its state and its protected operations open to the tests.
class TestHexEdit : public CHexEditBase {
public:
    using CHexEditBase::m_bAutoDelete;
    using CHexEditBase::m_nBytesPerRowSetting;
    using CHexEditBase::m_nAddressDigits;
    using CHexEditBase::m_nCaretHeight;
    using CHexEditBase::m_nCaretWidth;
    using CHexEditBase::m_nClipboardFormat;
    using CHexEditBase::m_bLayoutDirty;
    using CHexEditBase::m_bCaretCreated;
    using CHexEditBase::m_bAutoBytesPerRow;
    using CHexEditBase::m_bShowAddress;
    using CHexEditBase::m_bShowCharacters;
    using CHexEditBase::m_bReadOnly;
    using CHexEditBase::m_crAddressBk;
    using CHexEditBase::m_crAddressText;
    using CHexEditBase::m_crCharsBk;
    using CHexEditBase::m_crCharsText;
    using CHexEditBase::m_crHexText;
    using CHexEditBase::m_crHexBk;
    using CHexEditBase::m_crBackground;
    using CHexEditBase::m_crSelTextInactive;
    using CHexEditBase::m_crSelBkInactive;
    using CHexEditBase::m_crSelTextActive;
    using CHexEditBase::m_crSelBkActive;
    using CHexEditBase::m_strCopy;
    using CHexEditBase::m_strPaste;
    using CHexEditBase::m_font;

    using CHexEditBase::PlaceCaret;
    using CHexEditBase::RecalcLayout;
    using CHexEditBase::RemoveCaret;
    using CHexEditBase::ScrollIntoView;
    using CHexEditBase::ScrollPixels;
    using CHexEditBase::ScrollRows;
    using CHexEditBase::SetHorzOffset;
    using CHexEditBase::SetTopRow;

    // The state's fields under their old names.
    const HexLayout& m_layout = m_geometry.Layout();
    EdgeField m_nSelStart{[this] { return hexview::ToEdgePosition(m_state.selection.start); },
                          [this](UINT n) { m_state.selection.start = hexview::FromEdgePosition(n); }};
    EdgeField m_nSelEnd{[this] { return hexview::ToEdgePosition(m_state.selection.end); },
                        [this](UINT n) { m_state.selection.end = hexview::FromEdgePosition(n); }};
    EdgeField m_nSelAnchor{[this] { return hexview::ToEdgePosition(m_state.selection.anchor); },
                           [this](UINT n) { m_state.selection.anchor = hexview::FromEdgePosition(n); }};
    EdgeField m_nCaretPos{[this] { return hexview::NarrowPosition(m_state.caret.byte); },
                          [this](UINT n) { m_state.caret.byte = n; }};
    bool& m_bHighNibble = m_state.caret.highDigit;
    EdgeField m_nTopRow{[this] { return hexview::NarrowPosition(m_state.scroll.topRow); },
                        [this](UINT n) { m_state.scroll.topRow = n; }};
    UINT& m_nHorzOffset = m_state.scroll.horzOffset;
    EdgeField m_nMaxTopRow{[this] { return m_geometry.MaxTopRow(); },
                           [this](UINT n) {
                               hexview::LayoutResult result = m_geometry.Result();
                               result.nMaxTopRow = n;
                               m_geometry = hexview::HexGeometry(result);
                           }};
    EdgeField m_nMaxHorzOffset{[this] { return m_geometry.MaxHorzOffset(); },
                               [this](UINT n) {
                                   hexview::LayoutResult result = m_geometry.Result();
                                   result.nMaxHorzOffset = n;
                                   m_geometry = hexview::HexGeometry(result);
                               }};
    RECT& m_rcDragDetect = m_state.drag.dragDetect;
    POINT& m_ptAutoScroll = m_state.drag.autoScrollPoint;
    int& m_nAutoScrollStep = m_state.drag.autoScrollStep;
    WORD& m_nAutoScrollDelay = m_state.drag.autoScrollDelay;
    WORD& m_nAutoScrollCountdown = m_state.drag.autoScrollCountdown;
    bool& m_bAutoScrollActive = m_state.drag.autoScrollActive;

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
bool UseFontWithCharWidth(TestHexEdit& view, int charWidth);

// Lays the control out now, as a paint would.
void Layout(TestHexEdit& view);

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
POINT DigitPoint(const TestHexEdit& view, UINT nPos, bool bHighNibble);

LRESULT SendMouse(CWnd& window, UINT message, POINT point, WPARAM flags = 0);

std::vector<BYTE> Counting(std::size_t length);

}  // namespace hexviewtest
