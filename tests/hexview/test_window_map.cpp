// The map beside the hex view in a real window: its colours once its worker is done, a click and
// a drag on it, the frame of the rows in sight following the scrolling, the selection's bar and
// the marks of pieces, and no map at all until it is asked for.
#include <random>

#include "HexMap.h"
#include "HexViewWindowFixture.h"
#include "UiTesting.h"

namespace {

using namespace hexviewtest;
using hexview::HexPos;

// Zeros in the first half, random bytes in the second.
std::vector<BYTE> HalfZerosHalfRandom(std::size_t length) {
    std::vector<BYTE> bytes(length, 0);
    std::mt19937 random(3);
    for (std::size_t i = length / 2; i < length; ++i) bytes[i] = static_cast<BYTE>(random());
    return bytes;
}

// The view with the map, showing `bytes`, laid out and with its map computed to the end.
void ShowWithMap(TestHexEdit& view, const std::vector<BYTE>& bytes) {
    PlaceView(view, 600, 300);
    view.SetShowMap(true, true);
    view.SetData(bytes.data(), static_cast<UINT>(bytes.size()), true);
    Settle();
    ASSERT_TRUE(UiTesting::PumpUntil([&] { return view.GetMapPicture().complete; }, 30000));
    Settle();
}

UINT MapRows(const TestHexEdit& view) {
    const RECT rcMap = view.GetMapRect();
    return static_cast<UINT>(rcMap.bottom - rcMap.top);
}

// The map's row `row` as the picture shows it, a pixel inside its left and right marks.
COLORREF MapPixel(const Picture& picture, const RECT& rcMap, UINT row) {
    return picture.At((rcMap.left + rcMap.right) / 2, rcMap.top + static_cast<LONG>(row));
}

bool Near(COLORREF a, COLORREF b, int tolerance = 8) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(HexViewMap, WithoutTheMapNothingChangesAndWithoutDataTheStripIsEmpty) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 600, 300);
        view.SetBytesPerRow(16, true, false);  // the row width follows the view's
        const std::vector<BYTE> bytes = HalfZerosHalfRandom(100000);
        view.SetData(bytes.data(), static_cast<UINT>(bytes.size()), true);
        Settle();
        EXPECT_EQ(view.GetMapRect().right - view.GetMapRect().left, 0);
        const UINT withoutMap = LayoutOf(view).nBytesPerRow;
        view.SetShowMap(true, true);
        Settle();
        // The strip's room comes from the rows.
        EXPECT_LT(LayoutOf(view).nBytesPerRow, withoutMap);
        view.SetData(nullptr, 0, true);
        Settle();
        const RECT rcMap = view.GetMapRect();
        ASSERT_GT(rcMap.right - rcMap.left, 20);
        const Picture picture(view);
        EXPECT_TRUE(picture.AllOf(rcMap, RGB(210, 210, 210)));
    });
}

TEST(HexViewMap, ConstantAndRandomBytesShowInTheirColours) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = HalfZerosHalfRandom(1 << 20);
        ShowWithMap(view, bytes);
        const RECT rcMap = view.GetMapRect();
        const UINT rows = MapRows(view);
        const Picture picture(view);
        // Away from the frame at the top: the zeros in their own colour, the random bytes at the
        // bright end of the scale.
        EXPECT_TRUE(Near(MapPixel(picture, rcMap, rows / 4), hexview::kMapConstantColor, 0));
        EXPECT_TRUE(Near(MapPixel(picture, rcMap, rows * 3 / 4), hexview::MapEntropyColor(8)))
            << std::hex << MapPixel(picture, rcMap, rows * 3 / 4);
    });
}

TEST(HexViewMap, AClickOrADragOnTheStripBringsThatPlaceToTheTopRow) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = HalfZerosHalfRandom(1 << 20);
        ShowWithMap(view, bytes);
        PutCaret(view, 5, true);
        const RECT rcMap = view.GetMapRect();
        const UINT rows = MapRows(view);
        const UINT bytesPerRow = LayoutOf(view).nBytesPerRow;
        const POINT at{rcMap.left + 5, rcMap.top + static_cast<LONG>(rows / 3)};
        SendMouse(view, WM_LBUTTONDOWN, at, MK_LBUTTON);
        const HexPos expected = hexview::SliceOfRow(bytes.size(), rows, rows / 3).first / bytesPerRow;
        EXPECT_EQ(TopRow(view), expected);
        const POINT further{rcMap.left + 5, rcMap.top + static_cast<LONG>(rows / 2)};
        SendMouse(view, WM_MOUSEMOVE, further, MK_LBUTTON);
        EXPECT_EQ(TopRow(view), hexview::SliceOfRow(bytes.size(), rows, rows / 2).first / bytesPerRow);
        SendMouse(view, WM_LBUTTONUP, further);
        // The caret and the selection stay; a move without the button scrolls no more.
        EXPECT_EQ(CaretByte(view), 5u);
        EXPECT_EQ(SelStart(view), hexview::kNone);
        const UINT top = TopRow(view);
        SendMouse(view, WM_MOUSEMOVE, at);
        EXPECT_EQ(TopRow(view), top);
        // The wheel over the strip scrolls the view.
        view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(at.x, at.y));
        EXPECT_EQ(TopRow(view), top + 1);
    });
}

TEST(HexViewMap, TheFrameFollowsTheScrollingAndTheMarksStandAtTheirPieces) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = HalfZerosHalfRandom(1 << 20);
        ShowWithMap(view, bytes);
        const RECT rcMap = view.GetMapRect();
        const UINT rows = MapRows(view);
        const UINT bytesPerRow = LayoutOf(view).nBytesPerRow;
        const auto frameTop = [&] {
            return hexview::FirstRowShowing(bytes.size(), rows, HexPos{TopRow(view)} * bytesPerRow);
        };
        const auto frameAt = [&](const Picture& picture, UINT row) {
            return picture.At(rcMap.left + 8, rcMap.top + static_cast<LONG>(row)) == RGB(0, 0, 0) &&
                   picture.At(rcMap.left + 8, rcMap.top + static_cast<LONG>(row) + 1) == RGB(255, 255, 255);
        };
        {
            const Picture picture(view);
            EXPECT_TRUE(frameAt(picture, 0));
        }
        ScrollToRow(view, MaxTopRow(view) / 2);
        Settle();
        const UINT middle = frameTop();
        ASSERT_GT(middle, 3u);
        {
            const Picture picture(view);
            // A frame lower than three rows stands one row higher, so that it shows.
            EXPECT_TRUE(frameAt(picture, middle) || frameAt(picture, middle - 1));
            EXPECT_FALSE(frameAt(picture, 0));
        }

        // A piece over the second quarter: a white bar at the right edge on its rows only, and
        // a black line across at its first row.
        const HexPos first = bytes.size() / 4, end = bytes.size() / 2;
        view.SetMapPieces({{first, end, "gzip"}}, true);
        Settle();
        const UINT pieceFirst = hexview::FirstRowShowing(bytes.size(), rows, first);
        const UINT pieceLast = hexview::LastRowShowing(bytes.size(), rows, end - 1);
        const Picture picture(view);
        const LONG barX = rcMap.right - 2;
        EXPECT_EQ(picture.At(barX, rcMap.top + static_cast<LONG>((pieceFirst + pieceLast) / 2)), RGB(255, 255, 255));
        EXPECT_NE(picture.At(barX, rcMap.top + static_cast<LONG>(pieceLast + 3)), RGB(255, 255, 255));
        EXPECT_NE(picture.At(barX, rcMap.top + static_cast<LONG>(pieceFirst - 3)), RGB(255, 255, 255));
        EXPECT_EQ(picture.At(rcMap.left + 8, rcMap.top + static_cast<LONG>(pieceFirst)), RGB(0, 0, 0));
        EXPECT_EQ(view.GetMapPieces().size(), 1u);
    });
}

TEST(HexViewMap, TheSelectionShowsAsABarAtTheLeftEdge) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        const std::vector<BYTE> bytes = HalfZerosHalfRandom(1 << 20);
        ShowWithMap(view, bytes);
        const RECT rcMap = view.GetMapRect();
        const UINT rows = MapRows(view);
        const UINT first = 600000, last = 800000;
        view.SetSelection(first, last, false, true);
        Settle();
        const Picture picture(view);
        const UINT middle = (hexview::FirstRowShowing(bytes.size(), rows, first) +
                             hexview::LastRowShowing(bytes.size(), rows, last)) / 2;
        COLORREF selection, text;
        view.GetSelectionColors(true, selection, text);
        EXPECT_EQ(picture.At(rcMap.left + 2, rcMap.top + static_cast<LONG>(middle)), selection);
        EXPECT_NE(picture.At(rcMap.left + 2, rcMap.top + static_cast<LONG>(rows / 4)), selection);
    });
}

}  // namespace
