// The hex view's caret, selection and mouse in a real window: the caret on its digit (and cut at
// the view's sides) mapping back to its byte, selecting by dragging, the auto-scroll timer,
// double clicks, SetSelection scrolling into view, controls without bytes, and real input
// through the display.
#include "HexViewInput.h"
#include "HexViewWindowFixture.h"

namespace {

using namespace hexviewtest;
using hexview::kNone;

struct Position {
    UINT nPos;
    bool bHighNibble;
};

Position PositionAt(const TestHexEdit& view, POINT point) {
    Position position{};
    view.PointToPosition(point, position.nPos, position.bHighNibble);
    return position;
}

POINT Offset(POINT point, LONG dx, LONG dy) { return POINT{point.x + dx, point.y + dy}; }

// A multi-line control of 16 bytes a row, its view exactly `rows` rows high.
void ShowRows(TestHexEdit& view, const std::vector<BYTE>& bytes, int width, UINT rows) {
    Layout(view);
    PlaceView(view, width, static_cast<int>(rows * LayoutOf(view).nRowHeight) + 10);
    view.SetData(bytes.data(), static_cast<UINT>(bytes.size()), true);
    Settle();
}

// Which byte and digit lie under a point is checked without a window
// (HexGeometryTest.PointsMapToTheNearestDigitBoundaryOfTheirRow); here the caret maps back.
TEST(HexViewMouse, TheCaretCoversItsDigitAndItsPositionMapsBackToIt) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = Counting(1000);
        view.SetShowAddress(true, false);
        ShowRows(view, bytes, 700, 5);
        Focus(view);
        const HexLayout& layout = LayoutOf(view);
        const Position positions[] = {{0, true}, {0, false}, {17, true}, {31, false}, {79, false}};
        for (const Position& p : positions) {
            PutCaret(view, p.nPos, p.bHighNibble);
            ASSERT_TRUE(view.HasSystemCaret()) << p.nPos;
            EXPECT_EQ(SystemCaretWidth(view), layout.nCharWidth);
            EXPECT_EQ(SystemCaretHeight(view), layout.nRowHeight - 1);
            POINT caret;
            ASSERT_TRUE(GetCaretPos(&caret));
            const POINT digit = DigitPoint(view, p.nPos, p.bHighNibble);
            EXPECT_EQ(caret.x, digit.x) << p.nPos;
            EXPECT_EQ(caret.y, layout.rcView.top + static_cast<LONG>((p.nPos / 16) * layout.nRowHeight) + 1);
            // What the main dialog's pick buttons rely on.
            const Position back = PositionAt(view, caret);
            EXPECT_EQ(back.nPos, p.nPos);
            EXPECT_EQ(back.bHighNibble, p.bHighNibble);
        }
        // A byte outside the visible rows has no caret; back in sight, it has one again.
        PutCaret(view, 3, true);
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        ASSERT_EQ(TopRow(view), 1u);
        EXPECT_FALSE(view.HasSystemCaret());
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
        ASSERT_TRUE(view.HasSystemCaret());

        // Without the focus, the caret goes; its last position stays known.
        POINT before;
        GetCaretPos(&before);
        Focus(*dialog.GetDlgItem(IDOK));
        EXPECT_FALSE(view.HasSystemCaret());
        POINT after;
        GetCaretPos(&after);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(PositionAt(view, after).nPos, 3u);
        PutCaret(view, 5, false);
        EXPECT_FALSE(view.HasSystemCaret());
        EXPECT_EQ(CaretByte(view), 5u);
    });
}

TEST(HexViewMouse, TheCaretIsCutAtThePartialRowAndTwoPixelsBeyondTheViewsSides) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = Counting(1000);
        const HexLayout& layout = LayoutOf(view);

        // On a partly visible bottom row the caret is as high as the visible part, less one.
        Layout(view);
        PlaceView(view, 700, static_cast<int>(3 * layout.nRowHeight) + 4 + 10);
        view.SetData(bytes.data(), 1000, true);
        Settle();
        Focus(view);
        ASSERT_EQ(layout.nVisibleRows, 4u);
        ASSERT_EQ(layout.nLastRowHeight, 4u);
        // A click on the visible part of the row, which scrolls nothing.
        const POINT partial{DigitPoint(view, 3 * 16 + 1, true).x,
                            layout.rcView.top + static_cast<LONG>(3 * layout.nRowHeight) + 1};
        SendMouse(view, WM_LBUTTONDOWN, partial, MK_LBUTTON);
        SendMouse(view, WM_LBUTTONUP, partial);
        ASSERT_EQ(CaretByte(view), 3u * 16 + 1);
        ASSERT_EQ(TopRow(view), 0u);
        ASSERT_TRUE(view.HasSystemCaret());
        EXPECT_EQ(SystemCaretHeight(view), 3u);

        PlaceView(view, 200, 150);
        const LONG cw = static_cast<LONG>(layout.nCharWidth);
        const RECT& v = layout.rcView;
        // The low digit of byte 15, the last of its row, put 2 pixels left of the right edge.
        const LONG unscrolled = v.left + static_cast<LONG>(layout.nHexLeft) + cw * 46;
        const UINT toRight = static_cast<UINT>(unscrolled - (v.right - 2));
        ASSERT_LE(toRight, MaxHorzOffset(view));
        // The caret first, then the offset: the caret follows the scrolled columns.
        PutCaret(view, 15, false);
        TrackThumb(view, SB_HORZ, static_cast<int>(toRight), true);
        ASSERT_EQ(HorzOffset(view), toRight);
        ASSERT_TRUE(view.HasSystemCaret());
        EXPECT_EQ(SystemCaretWidth(view), 4u) << "cut at rcView.right + 2";

        // Byte 0's high digit 5 pixels left of the view: cut at rcView.left - 2.
        PutCaret(view, 0, true);
        TrackThumb(view, SB_HORZ, static_cast<int>(layout.nHexLeft) + 5, true);
        ASSERT_EQ(HorzOffset(view), layout.nHexLeft + 5);
        ASSERT_TRUE(view.HasSystemCaret());
        EXPECT_EQ(SystemCaretWidth(view), static_cast<UINT>(cw - 3));
        POINT caret;
        GetCaretPos(&caret);
        EXPECT_EQ(caret.x, v.left - 2);

        // Further left there is no caret at all.
        TrackThumb(view, SB_HORZ, static_cast<int>(layout.nHexLeft + cw) + 2, true);
        ASSERT_EQ(HorzOffset(view), layout.nHexLeft + static_cast<UINT>(cw) + 2);
        ASSERT_EQ(CaretByte(view), 0u);
        EXPECT_FALSE(view.HasSystemCaret());
    });
}

TEST(HexViewMouse, DraggingSelectsFromTheAnchorOnceThePointerLeavesTheDragRectangle) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = Counting(200);
        ShowRows(view, bytes, 600, 8);
        view.SetSelection(60, 70, false, true);

        const POINT down = DigitPoint(view, 40, true);
        SendMouse(view, WM_LBUTTONDOWN, down, MK_LBUTTON);
        EXPECT_TRUE(UiTesting::PumpUntil([&]() { return CWnd::GetFocus() == &view; }));
        EXPECT_EQ(CaretByte(view), 40u);
        EXPECT_EQ(SelAnchor(view), 40u);
        EXPECT_FALSE(view.HasSelection()) << "a click ends the selection at once";
        EXPECT_EQ(SelEnd(view), 70u);
        EXPECT_EQ(GetCapture(), view.m_hWnd);
        const int cx = GetSystemMetrics(SM_CXDRAG);
        EXPECT_EQ(DragOf(view).dragDetect.left, down.x - cx / 2);
        EXPECT_EQ(DragOf(view).dragDetect.right, down.x + cx / 2 + cx % 2);

        // Inside the drag rectangle nothing changes.
        SendMouse(view, WM_MOUSEMOVE, Offset(down, cx / 2 - 1, 0), MK_LBUTTON);
        EXPECT_FALSE(view.HasSelection());
        EXPECT_EQ(CaretByte(view), 40u);
        // Upwards to byte 10: 10 to 40 selected, the caret on byte 10.
        SendMouse(view, WM_MOUSEMOVE, DigitPoint(view, 10, true), MK_LBUTTON);
        EXPECT_EQ(SelStart(view), 10u);
        EXPECT_EQ(SelEnd(view), 40u);
        EXPECT_EQ(CaretByte(view), 10u);
        EXPECT_EQ(DragOf(view).dragDetect.left, -1);
        // Back near the start point: the drag goes on, one byte selected.
        SendMouse(view, WM_MOUSEMOVE, Offset(down, 1, 0), MK_LBUTTON);
        EXPECT_EQ(SelStart(view), 40u);
        EXPECT_EQ(SelEnd(view), 40u);
        // Moves without the button do nothing.
        SendMouse(view, WM_MOUSEMOVE, DigitPoint(view, 90, true), 0);
        EXPECT_EQ(SelEnd(view), 40u);

        ValidateRect(view.m_hWnd, nullptr);
        SendMouse(view, WM_MOUSEMOVE, DigitPoint(view, 70, false), MK_LBUTTON);
        SendMouse(view, WM_LBUTTONUP, DigitPoint(view, 70, false));
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_TRUE(GetUpdateRect(view.m_hWnd, nullptr, FALSE));
        EXPECT_EQ(SelStart(view), 40u);
        EXPECT_EQ(SelEnd(view), 70u);
        EXPECT_EQ(SelAnchor(view), 40u);

        // Shift does not extend: a Shift-click starts anew at its byte.
        SendMouse(view, WM_LBUTTONDOWN, DigitPoint(view, 100, true), MK_LBUTTON | MK_SHIFT);
        EXPECT_FALSE(view.HasSelection());
        EXPECT_EQ(SelAnchor(view), 100u);
        SendMouse(view, WM_LBUTTONUP, DigitPoint(view, 100, true));

        // A double click selects the byte under the pointer alone.
        SendMouse(view, WM_LBUTTONDBLCLK, DigitPoint(view, 23, false), MK_LBUTTON);
        EXPECT_EQ(SelStart(view), 23u);
        EXPECT_EQ(SelEnd(view), 23u);
        EXPECT_EQ(CaretByte(view), 23u);
        EXPECT_FALSE(CaretHigh(view));
        EXPECT_EQ(SelAnchor(view), 100u);
        EXPECT_EQ(GetCapture(), nullptr);
    });
}

// How fast the auto-scroll steps, and when it starts and stops, is checked without a window
// (HexControllerTest.AutoScrollStepsFasterTheFurtherThePointerIsBeyondTheView); here the
// control's own timer.
TEST(HexViewMouse, TheRealTimerScrollsWhileThePointerStaysAboveTheView) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = Counting(16000);
        ShowRows(view, bytes, 600, 5);
        const RECT& v = LayoutOf(view).rcView;
        ScrollToRow(view, 100);
        ASSERT_EQ(TopRow(view), 100u);
        const POINT middle = DigitPoint(view, 100 * 16 + 32, true);
        SendMouse(view, WM_LBUTTONDOWN, middle, MK_LBUTTON);

        // The real timer scrolls on its own while the pointer stays above the view.
        SendMouse(view, WM_MOUSEMOVE, POINT{middle.x, v.top - 40}, MK_LBUTTON);
        const UINT top = TopRow(view);
        EXPECT_TRUE(UiTesting::PumpUntil([&]() { return TopRow(view) < top; }));
        EXPECT_LT(TopRow(view), top);
        SendMouse(view, WM_LBUTTONUP, middle);
        EXPECT_FALSE(DragOf(view).autoScrollActive);
    });
}

// Which top row brings a range into view is checked without a window
// (StateEditorTest.ScrollIntoViewMovesTheViewOnlyAsFarAsTheRangeNeeds); here SetSelection.
TEST(HexViewMouse, SetSelectionScrollsTheRangeIntoViewAndLeavesTheCaret) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = Counting(4000);
        ShowRows(view, bytes, 600, 5);
        ScrollToRow(view, 10);
        PutCaret(view, 170, false);
        ASSERT_EQ(TopRow(view), 10u);
        view.SetSelection(1000, 1003, true, true);
        EXPECT_EQ(TopRow(view), 1000u / 16 - 4);
        EXPECT_EQ(CaretByte(view), 170u);
        EXPECT_FALSE(CaretHigh(view));
    });
}

TEST(HexViewMouse, WithoutBytesTheMouseOnlyTakesTheFocus) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 400, 150);
        const std::vector<BYTE> bytes = Counting(10);
        // No data, and a non-null pointer with no bytes.
        for (BYTE* data : {static_cast<BYTE*>(nullptr), const_cast<BYTE*>(bytes.data())}) {
            view.AttachData(data, 0, true);
            Focus(*dialog.GetDlgItem(IDOK));
            SendMouse(view, WM_LBUTTONDOWN, POINT{50, 20}, MK_LBUTTON);
            EXPECT_TRUE(UiTesting::PumpUntil([&]() { return CWnd::GetFocus() == &view; }));
            EXPECT_EQ(GetCapture(), nullptr);
            SendMouse(view, WM_MOUSEMOVE, POINT{90, 40}, MK_LBUTTON);
            SendMouse(view, WM_LBUTTONDBLCLK, POINT{50, 20}, MK_LBUTTON);
            view.SendMessage(WM_TIMER, hexview::kAutoScrollTimer);
            EXPECT_EQ(CaretByte(view), 0u);
            EXPECT_TRUE(CaretHigh(view));
            EXPECT_FALSE(view.HasSelection());
            EXPECT_EQ(SelAnchor(view), kNone);
            EXPECT_FALSE(view.HasSystemCaret());
            EXPECT_EQ(PositionAt(view, POINT{50, 20}).nPos, kNone);
            // The button-up still lets the capture go and repaints.
            SetCapture(view.m_hWnd);
            ValidateRect(view.m_hWnd, nullptr);
            SendMouse(view, WM_LBUTTONUP, POINT{50, 20});
            EXPECT_EQ(GetCapture(), nullptr);
            EXPECT_TRUE(GetUpdateRect(view.m_hWnd, nullptr, FALSE));
        }
    });
    // Before its first layout a control maps every point to byte 0.
    TestHexEdit fresh;
    const std::vector<BYTE> bytes = Counting(10);
    fresh.SetData(bytes.data(), 10, false);
    const Position got = PositionAt(fresh, POINT{300, 300});
    EXPECT_EQ(got.nPos, 0u);
    EXPECT_TRUE(got.bHighNibble);
    EXPECT_EQ(CaretByte(fresh), 0u);
}

TEST(HexViewMouse, ClicksDoubleClicksAndDragsOfARealMouseSelect) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = Counting(300);
        ShowRows(view, bytes, 600, 10);
        Focus(*dialog.GetDlgItem(IDOK));

        ClickAt(view, DigitPoint(view, 20, false));
        EXPECT_EQ(CWnd::GetFocus(), &view);
        EXPECT_EQ(CaretByte(view), 20u);
        EXPECT_FALSE(CaretHigh(view));
        EXPECT_TRUE(view.HasSystemCaret());
        EXPECT_EQ(GetCapture(), nullptr);

        DoubleClickAt(view, DigitPoint(view, 33, true));
        EXPECT_EQ(SelStart(view), 33u);
        EXPECT_EQ(SelEnd(view), 33u);

        MouseDownAt(view, DigitPoint(view, 5, true));
        MouseMoveTo(view, DigitPoint(view, 22, true));
        MouseMoveTo(view, DigitPoint(view, 40, false));
        MouseUp();
        EXPECT_EQ(SelStart(view), 5u);
        EXPECT_EQ(SelEnd(view), 40u);
        EXPECT_EQ(CaretByte(view), 40u);
        EXPECT_EQ(GetCapture(), nullptr);
    });
}

}  // namespace
