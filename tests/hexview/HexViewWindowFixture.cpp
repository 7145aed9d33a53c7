// The hex view's test dialog, the picture of a window's paint, and the helpers of the window
// tests.
#include "HexViewWindowFixture.h"

#include <cstring>

namespace hexviewtest {

namespace {

// Builds a dialog around the hex view, runs a test's script inside its modal loop, and steers and
// reads the view through messages and its public getters. Within the script the view is placed and
// focused first; after that it can be scrolled, captured as a Picture, or asked for the client
// points of its digits. Those points are worked out from the scroll position and layout of the
// moment, so they must be taken again after a scroll or a resize.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;

}  // namespace

HexViewDialog::HexViewDialog(bool withSelfCreating, DWORD viewStyle) {
    m_items.push_back({ControlClass::Edit, kViewId, "", 4, 4, 400, 200,
                       kChild | WS_TABSTOP | viewStyle});
    m_items.push_back({ControlClass::Button, IDOK, "OK", 420, 4, 50, 14,
                       kChild | WS_TABSTOP | BS_DEFPUSHBUTTON});
    if (withSelfCreating) {
        DialogItemTemplate item{ControlClass::Custom, kSelfCreatingId, "", 4, 220, 300, 60,
                                kChild | WS_TABSTOP | ES_MULTILINE};
        item.className = "CHexEditBase_SC";
        m_items.push_back(item);
    }
    // The template keeps a pointer into m_items, so all items must be in the vector by now; adding
    // one later could move the array and leave the pointer dangling.
    m_template = DialogTemplate{0, "Hex view", 600, 420, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                "MS Shell Dlg", 8, m_items.data(), m_items.size()};
    InitModalIndirect(&m_template);
}

void HexViewDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    if (bindView) DDX_Control(pDX, kViewId, view);
}

BOOL HexViewDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Noted before the base class handles it, so a command that closes the dialog is recorded too.
    commands.push_back({wParam, lParam});
    return CDialog::OnCommand(wParam, lParam);
}

void RunInDialog(HexViewDialog& dialog, const std::function<void()>& script) {
    bool ran = false;
    UiTesting::RunModal(dialog, [&](CDialog&) {
        ran = true;
        script();
        // A failed ASSERT inside the script returns only from the script, so this line is still
        // reached and the dialog closes.
        dialog.EndDialog(IDOK);
    });
    EXPECT_TRUE(ran) << "the dialog did not run the test";
}

void Settle() { UiTesting::Pump(); }

void Focus(CWnd& window) {
    window.SetFocus();
    // A failure here ends only this helper; the caller's script goes on.
    ASSERT_TRUE(UiTesting::PumpUntil([&]() { return CWnd::GetFocus() == &window; }));
}

void PlaceView(CWnd& view, int width, int height) {
    view.MoveWindow(10, 10, width, height, TRUE);
    UiTesting::PumpUntil([&]() {
        RECT rect;
        view.GetWindowRect(&rect);
        return rect.right - rect.left == width && rect.bottom - rect.top == height;
    });
    Settle();
}

bool UseFontWithCharWidth(CHexEditBase& view, int charWidth) {
    for (int height = 6; height <= 32; ++height) {
        LOGFONT logFont{};
        // A negative height asks for the character height, without the internal leading that a
        // positive cell height includes.
        logFont.lfHeight = -height;
        logFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strcpy(logFont.lfFaceName, "Courier New");
        const HFONT font = CreateFontIndirect(&logFont);
        view.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
        DeleteObject(font);
        Layout(view);
        if (static_cast<int>(LayoutOf(view).nCharWidth) == charWidth) return true;
    }
    // With no match the view keeps the last font tried, height 32.
    return false;
}

void Layout(CHexEditBase& view) {
    RECT client;
    view.GetClientRect(&client);
    // Sends the size the client area already has, so the layout runs before SendMessage returns
    // and no real resize is needed.
    view.SendMessage(WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
}

Colors ColorsOf(const CHexEditBase& view) {
    Colors colors{};
    view.GetAddressColors(colors.addressBk, colors.addressText);
    view.GetCharacterColors(colors.charsBk, colors.charsText);
    view.GetHexColors(colors.hexBk, colors.hexText);
    colors.background = view.GetBackgroundColor();
    view.GetSelectionColors(true, colors.selBkActive, colors.selTextActive);
    view.GetSelectionColors(false, colors.selBkInactive, colors.selTextInactive);
    return colors;
}

void PutCaret(CHexEditBase& view, UINT nPos, bool bHighNibble) {
    // MoveCaret takes a distance, not a position. The subtraction is signed: from byte 50 to byte
    // 5 it gives -45.
    view.MoveCaret(static_cast<int>(static_cast<long long>(nPos) - view.GetCaretPosition()),
                   bHighNibble);
}

void ScrollToRow(CHexEditBase& view, UINT row) {
    for (;;) {
        const UINT before = TopRow(view);
        if (before == row) return;
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(before < row ? SB_LINEDOWN : SB_LINEUP, 0), 0);
        // A step that changed nothing means the limit is reached; without this check a row past
        // the last one would loop forever.
        if (TopRow(view) == before) return;
    }
}

void ScrollToOffset(CHexEditBase& view, UINT pixels) {
    const UINT step = LayoutOf(view).nCharWidth;
    for (;;) {
        const UINT before = HorzOffset(view);
        // Stops within one step at or below the target. With 8-pixel steps and a target of 20, the
        // offset goes 0, 8, 16 and stops, as 20 - 16 is less than 8. The first test also keeps the
        // unsigned difference from wrapping.
        if (before <= pixels && pixels - before < step) return;
        const UINT code = before < pixels ? SB_LINERIGHT : SB_LINELEFT;
        view.SendMessage(WM_HSCROLL, MAKEWPARAM(code, 0), 0);
        if (HorzOffset(view) == before) return;
    }
}

Picture::Picture(CWnd& window) {
    RECT client;
    window.GetClientRect(&client);
    m_width = client.right;
    m_height = client.bottom;
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&memory, m_width, m_height);
    CBitmap* previous = memory.SelectObject(&bitmap);
    PrintWindow(window.m_hWnd, memory.GetSafeHdc(), 0);
    // The bitmap must leave the device context before its bits are read and before it is
    // destroyed.
    memory.SelectObject(previous);
    m_bits.resize(static_cast<std::size_t>(m_width) * m_height * 4);
    bitmap.GetBitmapBits(static_cast<DWORD>(m_bits.size()), m_bits.data());
}

COLORREF Picture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") lies outside the picture";
        // RGB leaves the top byte zero, so this value equals no colour read from a real pixel.
        return 0xFFFFFFFF;
    }
    const BYTE* pixel = &m_bits[(static_cast<std::size_t>(y) * m_width + x) * 4];
    // The bytes of a pixel lie in the order blue, green, red, hence the reversed indexes.
    return RGB(pixel[2], pixel[1], pixel[0]);
}

// The right and bottom edges are excluded, and an empty rectangle gives false.
bool Picture::Contains(const RECT& area, COLORREF color, int tolerance) const {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF pixel = At(x, y);
            if (std::abs(GetRValue(pixel) - GetRValue(color)) <= tolerance &&
                std::abs(GetGValue(pixel) - GetGValue(color)) <= tolerance &&
                std::abs(GetBValue(pixel) - GetBValue(color)) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

// An empty rectangle gives true, as there is no pixel to differ.
bool Picture::AllOf(const RECT& area, COLORREF color) const {
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (At(x, y) != color) return false;
        }
    }
    return true;
}

// A byte takes three cells: two digits and a gap. With 16 bytes per row, cells of 8 by 16 and no
// scrolling, the low digit of byte 50 is in row 3, column 2: 8 * (3 * 2 + 1) = 56 pixels right of
// the hex column's left edge, and 3 * 16 + 8 = 56 below the view's top. The byte must not lie
// above the top row, since the row is an unsigned difference.
POINT DigitPoint(const CHexEditBase& view, UINT nPos, bool bHighNibble) {
    const HexLayout& layout = LayoutOf(view);
    const UINT row = nPos / layout.nBytesPerRow - TopRow(view);
    const UINT column = nPos % layout.nBytesPerRow;
    const LONG x = layout.rcView.left + static_cast<LONG>(layout.nHexLeft) +
                   static_cast<LONG>(layout.nCharWidth * (3 * column + (bHighNibble ? 0 : 1))) -
                   static_cast<LONG>(HorzOffset(view));
    const LONG y = layout.rcView.top + static_cast<LONG>(row * layout.nRowHeight + layout.nRowHeight / 2);
    return POINT{x, y};
}

LRESULT SendMouse(CWnd& window, UINT message, POINT point, WPARAM flags) {
    return window.SendMessage(message, flags,
                              MAKELPARAM(static_cast<unsigned>(point.x), static_cast<unsigned>(point.y)));
}

std::vector<BYTE> Counting(std::size_t length) {
    std::vector<BYTE> bytes(length);
    // The values start again at 0 after 255, so byte 256 holds 0.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

}  // namespace hexviewtest
