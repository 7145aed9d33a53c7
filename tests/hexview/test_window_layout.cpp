// The hex view's layout and scrolling in a real window: bytes per row fitted to the width, the
// scroll limits and the scroll bars that the posted update sets, scroll messages, the wheel, and
// a single-line control.
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "HexViewInput.h"
#include "HexViewWindowFixture.h"

namespace {

using namespace hexviewtest;

SCROLLINFO ScrollBarOf(CWnd& window, int nBar) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(window.m_hWnd, nBar, &info));
    return info;
}

RECT ClientOf(CWnd& window) {
    RECT client;
    window.GetClientRect(&client);
    return client;
}

TEST(HexViewLayout, AutoFitPutsAsManyBytesInARowAsTheViewWidthHolds) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 610, 200);  // a view 600 pixels wide inside the inset
        ASSERT_TRUE(UseFontWithCharWidth(view, 8)) << "no monospace size with an 8-pixel zero";
        const std::vector<BYTE> bytes = Counting(40);
        view.SetData(bytes.data(), 40, false);
        view.SetBytesPerRow(16, true, false);
        struct Case {
            bool address;
            BYTE digits;
            bool characters;
            UINT bytesPerRow;
            UINT hexLeft;
            UINT contentWidth;
        };
        const Case cases[] = {
            // 595 / 32 = 18 remainder 19 < 24: 18 bytes; hex 53 cells + 5, characters 18 cells.
            {false, 8, true, 18, 0, 573},
            // 600 / 24 = 25 remainder 0: 25 bytes; 74 cells of hex.
            {false, 8, false, 25, 0, 592},
            // 8 address digits and their gap take 69: 526 / 32 = 16.
            {true, 8, true, 16, 69, 69 + 47 * 8 + 5 + 16 * 8},
            // 4 digits move the hex column 32 pixels left: 558 / 32 = 17.
            {true, 4, true, 17, 37, 37 + 50 * 8 + 5 + 17 * 8},
        };
        for (const Case& c : cases) {
            view.SetShowAddress(c.address, false);
            view.SetAddressDigits(c.digits, false);
            view.SetShowCharacters(c.characters, false);
            Layout(view);
            const HexLayout& layout = LayoutOf(view);
            EXPECT_EQ(layout.nBytesPerRow, c.bytesPerRow) << c.address << c.characters;
            EXPECT_EQ(layout.nHexLeft, c.hexLeft);
            EXPECT_EQ(layout.nHexWidth, (3 * c.bytesPerRow - 1) * 8 + 5);
            if (c.characters) {
                EXPECT_EQ(layout.nCharsLeft, layout.nHexLeft + layout.nHexWidth);
                EXPECT_EQ(layout.nCharsLeft + layout.nCharsWidth, c.contentWidth);
            } else {
                EXPECT_EQ(layout.nCharsWidth, 0u);
            }
            EXPECT_EQ(MaxHorzOffset(view), 0u) << "the content fits the view";
        }
    });
}

TEST(HexViewLayout, ScrollLimitsAndBarsFollowTheDataAndTheViewHeight) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        Layout(view);
        const int rowHeight = static_cast<int>(LayoutOf(view).nRowHeight);
        PlaceView(view, 500, 5 * rowHeight + 10);  // a view of exactly 5 rows
        const std::vector<BYTE> bytes = Counting(100);
        view.SetData(bytes.data(), 100, true);
        Settle();  // the layout's posted message sets the bars

        EXPECT_EQ(LayoutOf(view).nFullRows, 5u);
        EXPECT_EQ(LayoutOf(view).nVisibleRows, 5u);
        EXPECT_EQ(MaxTopRow(view), 2u);  // 7 rows of 16 bytes
        SCROLLINFO bar = ScrollBarOf(view, SB_VERT);
        EXPECT_EQ(bar.nMin, 0);
        EXPECT_EQ(bar.nMax, 6);
        EXPECT_EQ(bar.nPage, 5u);
        EXPECT_EQ(bar.nPos, 0);
        EXPECT_LT(ClientOf(view).right, 500) << "the vertical bar takes its place";

        struct Step {
            UINT code;
            UINT topRow;
        };
        const Step steps[] = {{SB_PAGEDOWN, 2}, {SB_PAGEUP, 0}, {SB_LINEDOWN, 1},
                              {SB_LINEDOWN, 2}, {SB_LINEDOWN, 2}, {SB_LINEUP, 1},
                              {SB_TOP, 1},      {SB_ENDSCROLL, 1}};
        for (const Step& step : steps) {
            view.SendMessage(WM_VSCROLL, MAKEWPARAM(step.code, 0), 0);
            EXPECT_EQ(TopRow(view), step.topRow) << "code " << step.code;
            EXPECT_EQ(ScrollBarOf(view, SB_VERT).nPos, static_cast<int>(step.topRow));
        }
        // Dragging the thumb scrolls as it goes; its 32-bit position is read from the bar.
        TrackThumb(view, SB_VERT, 2, false);
        EXPECT_EQ(TopRow(view), 2u);
        TrackThumb(view, SB_VERT, 0, true);
        EXPECT_EQ(TopRow(view), 0u);

        // 4 pixels more: a partly visible sixth row, the same limit.
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
        PlaceView(view, 500, 5 * rowHeight + 14);
        EXPECT_EQ(LayoutOf(view).nFullRows, 5u);
        EXPECT_EQ(LayoutOf(view).nVisibleRows, 6u);
        EXPECT_EQ(LayoutOf(view).nLastRowHeight, 4u);
        EXPECT_EQ(MaxTopRow(view), 2u);
        EXPECT_EQ(TopRow(view), 2u);

        // Data that fits: no limit, the top row pulled back, the bar gone.
        view.SetData(bytes.data(), 50, true);
        Settle();
        EXPECT_EQ(MaxTopRow(view), 0u);
        EXPECT_EQ(TopRow(view), 0u);
        EXPECT_EQ(ClientOf(view).right, 500);

        // Without data, scroll messages are ignored.
        view.SetData(bytes.data(), 100, true);
        Settle();
        view.SetData(nullptr, 0, true);
        ASSERT_EQ(MaxTopRow(view), 2u) << "the layout has not caught up yet";
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        EXPECT_EQ(TopRow(view), 0u);
    });
}

// Waits until the view has had neither a size nor a paint message for a while; false when it
// keeps working.
bool ComesToRest(TestHexEdit& view) {
    using Clock = std::chrono::steady_clock;
    int seen = -1;
    Clock::time_point quietSince = Clock::now();
    return UiTesting::PumpUntil([&]() {
        if (view.layoutMessages != seen) {
            seen = view.layoutMessages;
            quietSince = Clock::now();
        }
        return Clock::now() - quietSince >= std::chrono::milliseconds(300);
    }, 3000);
}

// Bytes per row that fit a view of this client width (8 address digits, characters shown).
UINT FittingBytesPerRow(LONG clientWidth, UINT charWidth) {
    const long available = clientWidth - 10 - (8 * static_cast<long>(charWidth) + 5) - 5;
    const long byteWidth = 4 * static_cast<long>(charWidth);
    return static_cast<UINT>(available / byteWidth + (available % byteWidth >= 3 * static_cast<long>(charWidth) ? 1 : 0));
}

// At widths where a row beside the vertical bar holds one byte less than a row without it,
// the view once flipped between the two for ever, and the last rows were out of reach.
TEST(HexViewLayout, TheWidthBesideTheScrollBarDecidesTheRowLengthAndTheIdleViewRests) {
    const std::string rows = [] {
        std::string text;
        for (int i = 0; i < 105; ++i) text += "ROW" + std::to_string(1000 + i).substr(1) + ".";
        return text;
    }();
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        view.SetShowAddress(true, false);
        view.SetAddressDigits(8, false);
        view.SetShowCharacters(true, false);
        view.SetBytesPerRow(8, true, false);
        view.SetData(reinterpret_cast<const BYTE*>(rows.data()), static_cast<UINT>(rows.size()), true);
        Layout(view);
        const UINT charWidth = LayoutOf(view).nCharWidth;
        const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
        ASSERT_GT(barWidth, 0);
        int flipping = 0;
        for (LONG width = 500; width < 500 + 4 * static_cast<LONG>(charWidth); width += 4) {
            SCOPED_TRACE(testing::Message() << "view " << width << " pixels wide");
            PlaceView(view, width, 120);
            ASSERT_TRUE(ComesToRest(view)) << "the view keeps laying itself out";
            view.layoutMessages = 0;
            UiTesting::Pump();
            EXPECT_EQ(view.layoutMessages, 0) << "an idle view does nothing";

            const UINT fitted = FittingBytesPerRow(width - barWidth, charWidth);
            if (fitted != FittingBytesPerRow(width, charWidth)) ++flipping;
            EXPECT_EQ(LayoutOf(view).nBytesPerRow, fitted);
            EXPECT_EQ(ClientOf(view).right, width - barWidth) << "the bar is shown";
            EXPECT_EQ(LayoutOf(view).rcView.right, width - barWidth - 5);
            const UINT totalRows = (static_cast<UINT>(rows.size()) + fitted - 1) / fitted;
            EXPECT_EQ(MaxTopRow(view), totalRows - LayoutOf(view).nFullRows);
            EXPECT_EQ(ScrollBarOf(view, SB_VERT).nMax, static_cast<int>(totalRows) - 1);
        }
        EXPECT_GT(flipping, 0) << "no width of the ones tried lies where the row length changes";
    });
}

// Whether the row of the last byte lies among the fully visible rows.
bool LastRowInSight(const TestHexEdit& view) {
    const UINT lastRow = (view.GetDataLength() - 1) / LayoutOf(view).nBytesPerRow;
    return lastRow >= TopRow(view) && lastRow < TopRow(view) + LayoutOf(view).nFullRows;
}

TEST(HexViewLayout, EveryWayToTheEndBringsTheLastRowIntoSight) {
    const std::vector<BYTE> bytes = Counting(735);
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        view.SetShowAddress(true, false);
        view.SetShowCharacters(true, false);
        view.SetBytesPerRow(8, true, false);
        view.SetData(bytes.data(), 735, true);
        Layout(view);
        // A width at which the bar costs the row a byte.
        LONG width = 500;
        const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
        while (FittingBytesPerRow(width, LayoutOf(view).nCharWidth) ==
               FittingBytesPerRow(width - barWidth, LayoutOf(view).nCharWidth)) {
            ++width;
        }
        PlaceView(view, width, 120);
        ASSERT_TRUE(ComesToRest(view));
        // The focused view's caret would blink, and each blink repaints it: on a slow machine the
        // view would never be seen at rest. The caret stays on instead.
        const UINT blinkTime = GetCaretBlinkTime();
        SetCaretBlinkTime(0);
        Focus(view);
        const std::vector<std::pair<const char*, std::function<void()>>> ways = {
            {"Ctrl+End", [] { UiTesting::PressKey(VK_END, false, false, true); }},
            {"End", [] { UiTesting::PressKey(VK_END); }},
            {"Page Down",
             [&] {
                 for (int press = 0; press < 40 && CaretByte(view) + 1 < 735; ++press) {
                     UiTesting::PressKey(VK_NEXT);
                 }
             }},
            {"the wheel",
             [&] {
                 view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * 100)), 0);
             }},
            {"the scroll bar",
             [&] {
                 const SCROLLINFO bar = ScrollBarOf(view, SB_VERT);
                 TrackThumb(view, SB_VERT, bar.nMax - static_cast<int>(bar.nPage) + 1, true);
             }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(way.first);
            UiTesting::PressKey(VK_HOME, false, false, true);
            ASSERT_EQ(TopRow(view), 0u);
            way.second();
            ASSERT_TRUE(ComesToRest(view));
            EXPECT_EQ(TopRow(view), MaxTopRow(view));
            EXPECT_TRUE(LastRowInSight(view));
        }
        SetCaretBlinkTime(blinkTime);
    });
}

TEST(HexViewLayout, TheWheelScrollsARowANotchTowardsTheStartWhenTurnedAway) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 500, 120);
        const std::vector<BYTE> bytes = Counting(4000);
        view.SetData(bytes.data(), 4000, true);
        Settle();
        ASSERT_GT(MaxTopRow(view), 20u);
        struct Case {
            short delta;
            UINT topRow;
        };
        const Case cases[] = {{240, 8}, {120, 9}, {-119, 10}, {119, 10}, {-121, 11}, {-360, 13}};
        for (const Case& c : cases) {
            ScrollToRow(view, 10);
            ASSERT_EQ(TopRow(view), 10u);
            const LRESULT used = view.SendMessage(
                WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), 0);
            EXPECT_EQ(used, TRUE);
            EXPECT_EQ(TopRow(view), c.topRow) << "delta " << c.delta;
        }
    });
}

// How far rows and pixels scroll before their limits is checked without a window
// (StateEditorTest.ScrollRowsAndPixelsStopAtTheirLimits); here the messages of the bars.
TEST(HexViewLayout, TheHorizontalBarScrollsAPageOfTheViewAndALineOfACharacter) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 200, 120);
        const std::vector<BYTE> bytes = Counting(4000);
        view.SetData(bytes.data(), 4000, true);
        view.SetShowAddress(true, true);
        Settle();
        const UINT maxOffset = MaxHorzOffset(view);
        ASSERT_GT(maxOffset, 0u) << "16 bytes and their addresses are wider than 200 pixels";
        // The horizontal bar: a page is the view's width, a line one character.
        const SCROLLINFO bar = ScrollBarOf(view, SB_HORZ);
        const UINT viewWidth = hexview::ViewWidth(LayoutOf(view));
        EXPECT_EQ(bar.nPage, viewWidth);
        EXPECT_EQ(bar.nMax, static_cast<int>(maxOffset + viewWidth - 1));
        ScrollToOffset(view, 0);
        ASSERT_EQ(HorzOffset(view), 0u);
        view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0);
        EXPECT_EQ(HorzOffset(view), LayoutOf(view).nCharWidth);
        view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0);
        EXPECT_EQ(HorzOffset(view), std::min(maxOffset, LayoutOf(view).nCharWidth + viewWidth));
        view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGELEFT, 0), 0);
        view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0);
        EXPECT_EQ(HorzOffset(view), 0u);
    });
}

TEST(HexViewLayout, ThumbTrackingReachesOffsetsBeyondSixteenBits) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 400, 120);
        const std::vector<BYTE> bytes = Counting(8000);
        view.SetData(bytes.data(), 8000, true);
        view.SetBytesPerRow(4000, false, true);  // rows far wider than 65535 pixels
        Settle();
        ASSERT_GT(MaxHorzOffset(view), 70000u);
        TrackThumb(view, SB_HORZ, 70000, false);
        EXPECT_EQ(HorzOffset(view), 70000u);
        TrackThumb(view, SB_HORZ, 100, true);
        EXPECT_EQ(HorzOffset(view), 100u);
        EXPECT_EQ(ScrollBarOf(view, SB_HORZ).nPos, 100);
    });
}

TEST(HexViewLayout, ASingleLineControlShowsAllItsBytesInOneRowWithoutScrolling) {
    HexViewDialog dialog(false, 0);
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 500, 40);
        const std::vector<BYTE> bytes = Counting(40);
        view.SetData(bytes.data(), 40, true);
        view.SetBytesPerRow(8, false, true);
        Settle();
        const HexLayout& layout = LayoutOf(view);
        EXPECT_EQ(layout.nBytesPerRow, 40u);
        EXPECT_EQ(layout.rcView.left, 0);
        EXPECT_EQ(layout.rcView.top, 0);
        EXPECT_EQ(layout.rcView.right, 500);
        EXPECT_EQ(layout.rcView.bottom, 40);
        EXPECT_EQ(MaxTopRow(view), 0u);
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
        view.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
        EXPECT_EQ(TopRow(view), 0u);
        EXPECT_EQ(ClientOf(view).right, 500) << "no scroll bars";
        EXPECT_EQ(ClientOf(view).bottom, 40);
    });
}

}  // namespace
