// The hex view's paint, read back pixel by pixel: the background alone without data, the three
// columns in their colours over the whole view height, the selection in the active and the
// inactive colours, horizontal scrolling cut at the view's edge, the caret, and rows longer
// than the paint's buffers.
#include "HexViewWindowFixture.h"

namespace {

using namespace hexviewtest;

constexpr COLORREF kAddressBk = RGB(200, 40, 40);
constexpr COLORREF kHexBk = RGB(40, 200, 40);
constexpr COLORREF kCharsBk = RGB(40, 40, 200);
constexpr COLORREF kText = RGB(0, 0, 0);

RECT Area(LONG left, LONG top, LONG right, LONG bottom) { return RECT{left, top, right, bottom}; }

// The control as the main dialog shows it: addresses, hex and characters, distinct colours.
void ShowColumns(TestHexEdit& view, UINT bytesPerRow) {
    view.SetBytesPerRow(bytesPerRow, false, false);
    view.SetShowAddress(true, false);
    view.SetShowCharacters(true, false);
    view.SetAddressColors(kAddressBk, kText, false);
    view.SetHexColors(kHexBk, kText, false);
    view.SetCharacterColors(kCharsBk, kText, false);
}

// The cell of character `cell` of a hex row, `row` rows below the top of the view.
RECT HexCell(const TestHexEdit& view, UINT row, UINT cell) {
    const HexLayout& layout = LayoutOf(view);
    const LONG left = layout.rcView.left + static_cast<LONG>(layout.nHexLeft + cell * layout.nCharWidth) -
                      static_cast<LONG>(HorzOffset(view));
    const LONG top = layout.rcView.top + static_cast<LONG>(row * layout.nRowHeight);
    return Area(left, top, left + static_cast<LONG>(layout.nCharWidth),
                top + static_cast<LONG>(layout.nRowHeight));
}

// The part of a cell below its top pixel line, which a selection fills.
RECT BelowTopLine(RECT cell) {
    cell.top += 1;
    return cell;
}

TEST(HexViewPaint, WithoutDataOnlyTheBackgroundIsPainted) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 700, 150);
        ShowColumns(view, 16);
        const std::vector<BYTE> bytes = Counting(10);
        const RECT whole = Area(0, 0, 700, 150);
        // No data at all, and data of no bytes: neither draws even a column background.
        for (BYTE* data : {static_cast<BYTE*>(nullptr), const_cast<BYTE*>(bytes.data())}) {
            view.AttachData(data, 0, true);
            const Picture picture(view);
            ASSERT_EQ(picture.Width(), 700);
            ASSERT_EQ(picture.Height(), 150);
            EXPECT_TRUE(picture.AllOf(whole, RGB(210, 210, 210))) << (data != nullptr);
        }
    });
}

TEST(HexViewPaint, ColumnsFillTheViewHeightAndMarginsKeepTheBackground) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 700, 200);
        ShowColumns(view, 16);
        const std::vector<BYTE> bytes = Counting(20);  // two rows, the second of 4 bytes
        view.SetData(bytes.data(), 20, true);
        Settle();
        const Picture picture(view);
        const HexLayout& layout = LayoutOf(view);
        const RECT& v = layout.rcView;
        const LONG bottom = v.bottom;
        const LONG belowRows = v.top + 2 * static_cast<LONG>(layout.nRowHeight);
        const LONG addressRight = v.left + static_cast<LONG>(layout.nAddressWidth) - 5;
        const LONG hexLeft = v.left + static_cast<LONG>(layout.nHexLeft);
        const LONG hexRight = hexLeft + static_cast<LONG>(layout.nHexWidth) - 5;
        const LONG charsLeft = v.left + static_cast<LONG>(layout.nCharsLeft);
        const LONG charsRight = charsLeft + static_cast<LONG>(layout.nCharsWidth);
        const COLORREF background = RGB(210, 210, 210);

        struct Case {
            const char* area;
            RECT rect;
            COLORREF color;
        };
        const Case cases[] = {
            {"address column below the rows", Area(v.left, belowRows, addressRight, bottom), kAddressBk},
            {"hex column below the rows", Area(hexLeft, belowRows, hexRight, bottom), kHexBk},
            {"hex cells after the short row", HexCell(view, 1, 12), kHexBk},
            {"characters below the rows", Area(charsLeft, belowRows, charsRight, bottom), kCharsBk},
            {"gap behind the addresses", Area(addressRight, v.top, hexLeft, bottom), background},
            {"gap behind the hex column", Area(hexRight, v.top, charsLeft, bottom), background},
            {"right of the content", Area(charsRight, v.top, v.right, bottom), background},
            {"top inset", Area(0, 0, 700, v.top), background},
            {"bottom inset", Area(0, v.bottom, 700, 200), background},
            {"left inset", Area(0, 0, v.left, 200), background},
        };
        for (const Case& c : cases) EXPECT_TRUE(picture.AllOf(c.rect, c.color)) << c.area;
        // The rows' text is drawn in the text colour (blended at the glyphs' edges).
        EXPECT_TRUE(picture.Contains(HexCell(view, 0, 0), kText, 40));
        EXPECT_TRUE(picture.Contains(Area(v.left, v.top, addressRight, belowRows), kText, 40));
        EXPECT_FALSE(picture.Contains(HexCell(view, 1, 12), kText, 40));
    });
}

TEST(HexViewPaint, TheSelectionShowsInActiveOrInactiveColoursByFocus) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 700, 200);
        ShowColumns(view, 16);
        const std::vector<BYTE> bytes = Counting(64);
        view.SetData(bytes.data(), 64, true);
        view.SetSelection(14, 17, false, true);
        Settle();

        struct Focus {
            const char* name;
            CWnd* focus;
            COLORREF fill;
            COLORREF text;
        };
        const Focus states[] = {
            {"focused", &view, ColorsOf(view).selBkActive, ColorsOf(view).selTextActive},
            {"not focused", dialog.GetDlgItem(IDOK), ColorsOf(view).selBkInactive, ColorsOf(view).selTextInactive},
        };
        for (const Focus& state : states) {
            state.focus->SetFocus();
            ASSERT_TRUE(UiTesting::PumpUntil([&]() { return CWnd::GetFocus() == state.focus; }));
            const Picture picture(view);
            // Row 0: bytes 14 and 15 (cells 42 to 46) with the space between them.
            EXPECT_TRUE(picture.AllOf(BelowTopLine(HexCell(view, 0, 44)), state.fill)) << state.name;
            EXPECT_TRUE(picture.Contains(HexCell(view, 0, 42), state.text, 60)) << state.name;
            EXPECT_TRUE(picture.AllOf(HexCell(view, 0, 41), kHexBk)) << state.name;
            // The top pixel line of a selected row keeps the column's colour.
            const RECT top = HexCell(view, 0, 44);
            EXPECT_TRUE(picture.AllOf(Area(top.left, top.top, top.right, top.top + 1), kHexBk));
            // Row 1: bytes 16 and 17; the fill reaches one pixel beyond the last digit.
            EXPECT_TRUE(picture.AllOf(BelowTopLine(HexCell(view, 1, 2)), state.fill)) << state.name;
            const RECT after = HexCell(view, 1, 5);
            EXPECT_EQ(picture.At(after.left, after.top + 3), state.fill) << state.name;
            EXPECT_EQ(picture.At(after.left + 1, after.top + 3), kHexBk) << state.name;
            EXPECT_TRUE(picture.AllOf(HexCell(view, 2, 2), kHexBk)) << state.name;
        }
        EXPECT_NE(ColorsOf(view).selBkActive, ColorsOf(view).selBkInactive);
    });
}

TEST(HexViewPaint, ASingleLineControlShowsNoSelectionWithoutTheFocus) {
    HexViewDialog dialog(false, 0);
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 700, 30);
        ShowColumns(view, 16);
        const std::vector<BYTE> bytes = Counting(20);
        view.SetData(bytes.data(), 20, true);
        view.SetSelection(2, 5, false, true);
        dialog.GetDlgItem(IDOK)->SetFocus();
        UiTesting::PumpUntil([&]() { return CWnd::GetFocus() != &view; });
        const Picture unfocused(view);
        EXPECT_TRUE(unfocused.AllOf(BelowTopLine(HexCell(view, 0, 8)), kHexBk));
        view.SetFocus();
        UiTesting::PumpUntil([&]() { return CWnd::GetFocus() == &view; });
        const Picture focused(view);
        EXPECT_TRUE(focused.AllOf(BelowTopLine(HexCell(view, 0, 8)), ColorsOf(view).selBkActive));
    });
}

TEST(HexViewPaint, HorizontalScrollingMovesTheColumnsAndCutsThemAtTheViewEdge) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 200, 150);
        ShowColumns(view, 16);
        const std::vector<BYTE> bytes = Counting(40);
        view.SetData(bytes.data(), 40, true);
        Settle();
        const UINT cw = LayoutOf(view).nCharWidth;
        ScrollToOffset(view, 3 * cw);  // three cells
        ASSERT_EQ(HorzOffset(view), 3 * cw);
        const Picture picture(view);
        const RECT& v = LayoutOf(view).rcView;
        const LONG belowRows = v.bottom - 2;
        // The address column starts 3 cells left of the view: cut 2 pixels left of it.
        EXPECT_EQ(picture.At(v.left - 3, belowRows), RGB(210, 210, 210));
        EXPECT_EQ(picture.At(v.left - 2, belowRows), kAddressBk);
        EXPECT_EQ(picture.At(v.left - 1, belowRows), kAddressBk);
        const LONG hexLeft = v.left + static_cast<LONG>(LayoutOf(view).nHexLeft - 3 * cw);
        EXPECT_EQ(picture.At(hexLeft - 1, belowRows), RGB(210, 210, 210));
        EXPECT_EQ(picture.At(hexLeft, belowRows), kHexBk);
        // The right edge: the hex column runs on to 2 pixels beyond the view.
        EXPECT_EQ(picture.At(v.right + 1, belowRows), kHexBk);
        EXPECT_EQ(picture.At(v.right + 2, belowRows), RGB(210, 210, 210));
    });
}

TEST(HexViewPaint, TheCaretInvertsItsDigitsCell) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 500, 150);
        ShowColumns(view, 16);
        SetCaretBlinkTime(0);  // the caret stays on
        const std::vector<BYTE> bytes(40, 0x00);
        view.SetData(bytes.data(), 40, true);
        view.SetFocus();
        ASSERT_TRUE(UiTesting::PumpUntil([&]() { return view.HasSystemCaret(); }));
        PutCaret(view, 17, false);  // row 1, byte 1, low digit: cell 4
        const RECT cell = HexCell(view, 1, 4);
        const Picture picture(view);
        const COLORREF inverted = RGB(255 - GetRValue(kHexBk), 255 - GetGValue(kHexBk),
                                      255 - GetBValue(kHexBk));
        // The caret is one pixel lower than its row: the bottom line of the cell is covered,
        // below the glyph; the top line and the next cell are not.
        EXPECT_EQ(picture.At(cell.left, cell.bottom - 1), inverted);
        EXPECT_EQ(picture.At(cell.right - 1, cell.bottom - 1), inverted);
        EXPECT_EQ(picture.At(cell.left, cell.top), kHexBk);
        EXPECT_EQ(picture.At(cell.right, cell.bottom - 1), kHexBk);
        POINT caret;
        GetCaretPos(&caret);
        EXPECT_EQ(caret.x, cell.left);
        EXPECT_EQ(caret.y, cell.top + 1);
        SetCaretBlinkTime(530);
    });
}

TEST(HexViewPaint, RowsLongerThanThePaintBuffersAreDrawnAsFarAsTheyFit) {
    HexViewDialog dialog(false, 0);
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 700, 40);
        ShowColumns(view, 16);
        view.SetAddressDigits(200, false);  // far more than the 31 an address buffer holds
        // A single-line control puts all 1000 bytes into one row: 2999 characters of hex.
        const std::vector<BYTE> bytes(1000, 0x41);
        view.SetData(bytes.data(), 1000, true);
        view.SetSelection(300, 999, false, false);
        view.SetFocus();
        UiTesting::PumpUntil([&]() { return CWnd::GetFocus() == &view; });
        const UINT cw = LayoutOf(view).nCharWidth;
        EXPECT_EQ(LayoutOf(view).nBytesPerRow, 1000u);
        // The hex column at the view's left edge, give or take part of a character step.
        ScrollToOffset(view, LayoutOf(view).nHexLeft);
        ASSERT_LT(LayoutOf(view).nHexLeft - HorzOffset(view), cw);
        const Picture start(view);
        // (The caret inverts byte 0's first digit; its second is drawn as it is.)
        EXPECT_TRUE(start.Contains(HexCell(view, 0, 1), kText, 40));
        // Byte 340, the last that fits in the hex row's buffer, is drawn and selected; byte
        // 341 and the rest are not drawn.
        ScrollToOffset(view, LayoutOf(view).nHexLeft + 3 * 338 * cw);
        ASSERT_LT(LayoutOf(view).nHexLeft + 3 * 338 * cw - HorzOffset(view), cw);
        const Picture end(view);
        EXPECT_TRUE(end.Contains(HexCell(view, 0, 3 * 340), ColorsOf(view).selTextActive, 60));
        EXPECT_TRUE(end.AllOf(BelowTopLine(HexCell(view, 0, 3 * 341)), kHexBk));
    });
}

}  // namespace
