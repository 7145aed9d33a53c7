// Layout and scrolling arithmetic of the hex view: bytes per row, column positions, rows, scroll
// limits, scroll-bar values, scroll targets and the wheel, with an 8 by 16 pixel character cell.
#include <gtest/gtest.h>

#include <climits>

#include "HexLayout.h"
#include "HexViewCases.h"

namespace {

using namespace hexview;
using hexcases::MultiLineInput;

struct AutoFitCase {
    LONG viewWidth;
    bool showAddress;
    UINT addressDigits;
    bool showCharacters;
    UINT bytesPerRow;
    UINT hexLeft;
    UINT hexWidth;
    UINT charsLeft;
    UINT contentWidth;
    UINT maxHorzOffset;
};

TEST(HexLayoutTest, AutoFitGivesTheLargestRowThatFits) {
    const AutoFitCase cases[] = {
        // 595 / 32 = 18 remainder 19 < 24: 18 bytes; 600 / 24 = 25 remainder 0: 25 bytes.
        {600, false, 8, true, 18, 0, 429, 429, 573, 0},
        {600, false, 8, false, 25, 0, 597, 0, 592, 0},
        {600, true, 8, true, 16, 69, 381, 450, 578, 0},
        {600, true, 4, true, 17, 37, 405, 442, 578, 0},
        {600, true, 8, false, 22, 69, 525, 0, 589, 0},
        // Narrower than the address column: one byte, never 0, and the rest scrolls.
        {50, true, 8, true, 1, 69, 21, 90, 98, 48},
        // The last byte needs no space behind its digits: exactly two bytes fit 61 and 40 pixels.
        {61, false, 8, true, 2, 0, 45, 45, 61, 0},
        {60, false, 8, true, 1, 0, 21, 21, 29, 0},
        {40, false, 8, false, 2, 0, 45, 0, 40, 0},
        {39, false, 8, false, 1, 0, 21, 0, 16, 0},
    };
    for (const AutoFitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.viewWidth << " address "
                                        << c.showAddress << "/" << c.addressDigits << " chars "
                                        << c.showCharacters);
        LayoutInput input = MultiLineInput(c.viewWidth, 80, 1000);
        input.bAutoBytesPerRow = true;
        input.bShowAddress = c.showAddress;
        input.nAddressDigits = c.addressDigits;
        input.bShowCharacters = c.showCharacters;
        const LayoutResult result = ComputeLayout(input);
        EXPECT_EQ(result.layout.nBytesPerRow, c.bytesPerRow);
        EXPECT_EQ(result.layout.nHexLeft, c.hexLeft);
        EXPECT_EQ(result.layout.nHexWidth, c.hexWidth);
        EXPECT_EQ(result.layout.nCharsLeft, c.charsLeft);
        EXPECT_EQ(result.layout.nCharsWidth, c.showCharacters ? c.bytesPerRow * 8 : 0u);
        EXPECT_EQ(result.nContentWidth, c.contentWidth);
        EXPECT_EQ(result.nMaxHorzOffset, c.maxHorzOffset);
    }
}

// The client area given is the one without scroll bars; the layout decides which bars the data
// needs and lays out beside them. 8 address digits and characters shown: a row of n bytes
// needs 74 + 32n - 8 pixels inside the inset, so 554 pixels hold 15 bytes and the 539 left
// beside a 15-pixel bar hold 14.
TEST(HexLayoutTest, TheRoomBesideTheScrollBarsTheDataNeedsDecidesTheRowLength) {
    struct Case {
        const char* what;
        LONG viewWidth;
        LONG viewHeight;
        UINT length;
        UINT bytesPerRow;
        bool vertBar;
        bool horzBar;
        UINT fullRows;
        UINT maxTopRow;
    };
    const Case cases[] = {
        {"fits without bars", 554, 80, 75, 15, false, false, 5, 0},
        {"one row more: the bar, and a shorter row", 554, 80, 76, 14, true, false, 5, 1},
        {"735 bytes of 7-byte rows", 554, 80, 735, 14, true, false, 5, 48},
        {"the same row length on either side", 570, 80, 735, 15, true, false, 5, 44},
        // One byte is wider than the view: the horizontal bar takes a row, the vertical bar
        // follows.
        {"the horizontal bar brings the vertical one", 50, 80, 5, 1, true, true, 4, 1},
        {"the horizontal bar alone", 50, 80, 4, 1, false, true, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LayoutInput input = MultiLineInput(c.viewWidth, c.viewHeight, c.length);
        input.bAutoBytesPerRow = true;
        input.bShowAddress = true;
        input.bShowCharacters = true;
        input.nVertBarWidth = 15;
        input.nHorzBarHeight = 15;
        const LayoutResult result = ComputeLayout(input);
        EXPECT_EQ(result.layout.nBytesPerRow, c.bytesPerRow);
        EXPECT_EQ(result.bVertBar, c.vertBar);
        EXPECT_EQ(result.bHorzBar, c.horzBar);
        EXPECT_EQ(result.layout.nFullRows, c.fullRows);
        EXPECT_EQ(result.nMaxTopRow, c.maxTopRow);
        EXPECT_EQ(result.bVertBar, result.nMaxTopRow > 0);
        EXPECT_EQ(result.bHorzBar, result.nMaxHorzOffset > 0);
        // The view ends where the bars begin.
        EXPECT_EQ(result.layout.rcView.right, c.viewWidth + 5 - (c.vertBar ? 15 : 0));
        EXPECT_EQ(result.layout.rcView.bottom, c.viewHeight + 5 - (c.horzBar ? 15 : 0));
        // A single-line control shows no bars: its view keeps the whole client area.
        input.bMultiLine = false;
        EXPECT_EQ(ComputeLayout(input).layout.rcView.right, c.viewWidth + 10);
    }
}

TEST(HexLayoutTest, ViewIsInsetInMultiLineModeOnly) {
    LayoutInput input = MultiLineInput(600, 80, 100);
    const HexLayout multiLine = ComputeLayout(input).layout;
    EXPECT_EQ(multiLine.rcView.left, 5);
    EXPECT_EQ(multiLine.rcView.top, 5);
    EXPECT_EQ(multiLine.rcView.right, 605);
    EXPECT_EQ(multiLine.rcView.bottom, 85);
    EXPECT_EQ(multiLine.nAddressLeft, 0u);
    EXPECT_EQ(multiLine.nAddressWidth, 0u);

    // A client area smaller than the inset leaves an empty view, never a reversed one.
    input.rcClient = {0, 0, 6, 9};
    const HexLayout tiny = ComputeLayout(input).layout;
    EXPECT_EQ(tiny.rcView.left, 5);
    EXPECT_EQ(tiny.rcView.right, 5);
    EXPECT_EQ(tiny.rcView.top, 5);
    EXPECT_EQ(tiny.rcView.bottom, 5);
    EXPECT_EQ(tiny.nFullRows, 0u);
    EXPECT_EQ(tiny.nVisibleRows, 0u);
}

TEST(HexLayoutTest, SingleLineControlPutsAllBytesIntoOneRow) {
    LayoutInput input = MultiLineInput(600, 80, 40);
    input.bMultiLine = false;
    input.bAutoBytesPerRow = true;  // ignored outside multi-line mode
    input.rcClient = {0, 0, 400, 16};
    const LayoutResult result = ComputeLayout(input);
    EXPECT_EQ(result.layout.rcView.left, 0);
    EXPECT_EQ(result.layout.rcView.right, 400);
    EXPECT_EQ(result.layout.nBytesPerRow, 40u);
    EXPECT_EQ(result.nTotalRows, 1u);
    EXPECT_EQ(result.nMaxTopRow, 0u);
    EXPECT_EQ(result.layout.nHexWidth, 119u * 8 + 5);
    EXPECT_EQ(result.nContentWidth, 952u);
    EXPECT_EQ(result.nMaxHorzOffset, 552u);
    EXPECT_FALSE(VerticalScrollBar(result.layout, 0, result.nMaxTopRow).bShow);

    input.nLength = 0;  // no data: still one byte per row, no rows
    const LayoutResult empty = ComputeLayout(input);
    EXPECT_EQ(empty.layout.nBytesPerRow, 1u);
    EXPECT_EQ(empty.nTotalRows, 0u);
}

struct RowsCase {
    LONG viewHeight;
    UINT fullRows;
    UINT visibleRows;
    UINT lastRowHeight;
    UINT maxTopRow;
};

TEST(HexLayoutTest, RowsAndVerticalLimitFollowTheViewHeight) {
    // 100 bytes at 16 per row: 7 rows.
    const RowsCase cases[] = {
        {80, 5, 5, 16, 2},   // exactly 5 rows
        {84, 5, 6, 4, 2},    // 4 pixels more: a partial sixth row
        {200, 12, 13, 8, 0}, // everything fits
        {15, 0, 1, 15, 7},   // lower than one row
        {0, 0, 0, 16, 7},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.viewHeight);
        const LayoutResult result = ComputeLayout(MultiLineInput(600, c.viewHeight, 100));
        EXPECT_EQ(result.layout.nRowHeight, 16u);
        EXPECT_EQ(result.layout.nFullRows, c.fullRows);
        EXPECT_EQ(result.layout.nVisibleRows, c.visibleRows);
        EXPECT_EQ(result.layout.nLastRowHeight, c.lastRowHeight);
        EXPECT_EQ(result.nTotalRows, 7u);
        EXPECT_EQ(result.nMaxTopRow, c.maxTopRow);
    }
}

TEST(HexLayoutTest, ScrollPositionsAreClampedToTheNewLimits) {
    const LayoutResult scrolling = ComputeLayout(MultiLineInput(600, 80, 100));
    HexPos top = 9;
    UINT horz = 30;
    ClampScrollPositions(scrolling, top, horz);
    EXPECT_EQ(top, 2u);
    EXPECT_EQ(horz, 0u);

    // Data that fits into the full rows pulls a larger top row back to 0.
    const LayoutResult fitting = ComputeLayout(MultiLineInput(600, 200, 100));
    top = 2;
    ClampScrollPositions(fitting, top, horz);
    EXPECT_EQ(top, 0u);

    top = 1;
    ClampScrollPositions(scrolling, top, horz);
    EXPECT_EQ(top, 1u);
}

TEST(HexLayoutTest, AddressDigitsMoveTheHexColumn) {
    LayoutInput input = MultiLineInput(600, 80, 100);
    input.bShowAddress = true;
    const HexLayout eight = ComputeLayout(input).layout;
    input.nAddressDigits = 4;
    const HexLayout four = ComputeLayout(input).layout;
    EXPECT_EQ(eight.nAddressWidth, 69u);
    EXPECT_EQ(four.nAddressWidth, 37u);
    EXPECT_EQ(eight.nHexLeft - four.nHexLeft, 4u * 8);

    input.bShowAddress = false;  // hidden: the digits do not count
    EXPECT_EQ(ComputeLayout(input).layout.nHexLeft, 0u);
}

TEST(HexLayoutTest, BytesPerRowSettingIsUsedWithoutAutoFitAndNeverZero) {
    LayoutInput input = MultiLineInput(600, 80, 100);
    input.nBytesPerRowSetting = 8;
    EXPECT_EQ(ComputeLayout(input).layout.nBytesPerRow, 8u);
    input.nBytesPerRowSetting = 0;
    const LayoutResult zero = ComputeLayout(input);
    EXPECT_EQ(zero.layout.nBytesPerRow, 1u);
    EXPECT_EQ(zero.nTotalRows, 100u);
}

TEST(HexLayoutTest, FontCellOfZeroOrNegativeSizeCountsAsOnePixel) {
    const int sizes[] = {0, -3};
    for (int size : sizes) {
        SCOPED_TRACE(size);
        LayoutInput input = MultiLineInput(600, 80, 1000);
        input.nCharWidth = size;
        input.nRowHeight = size;
        input.bAutoBytesPerRow = true;
        const LayoutResult result = ComputeLayout(input);
        EXPECT_EQ(result.layout.nCharWidth, 1u);
        EXPECT_EQ(result.layout.nRowHeight, 1u);
        EXPECT_EQ(result.layout.nBytesPerRow, 200u);
        EXPECT_EQ(result.layout.nFullRows, 80u);
        EXPECT_EQ(result.nMaxTopRow, 0u);
    }
}

TEST(HexLayoutTest, ExtremeInputsNeitherWrapNorOverflow) {
    // 0xFFFFFFFF bytes: the row count is not wrapped by length + n - 1.
    LayoutResult result = ComputeLayout(MultiLineInput(600, 80, 0xFFFFFFFF));
    EXPECT_EQ(result.nTotalRows, 0x10000000u);
    EXPECT_EQ(result.nMaxTopRow, 0x10000000u - 5);

    // A single-line control with 0xFFFFFFFF bytes: the row is cut so that the content stays
    // within signed 32-bit coordinates, and every byte still lies in some row.
    LayoutInput input = MultiLineInput(600, 80, 0xFFFFFFFF);
    input.bMultiLine = false;
    input.bShowAddress = true;
    input.bShowCharacters = true;
    result = ComputeLayout(input);
    const UINT n = result.layout.nBytesPerRow;
    EXPECT_GT(n, 1000000u);
    EXPECT_LE(result.nContentWidth, kMaxContentWidth);
    EXPECT_EQ(result.layout.nHexWidth, (3ull * n - 1) * 8 + 5);
    EXPECT_GE(static_cast<unsigned long long>(result.nTotalRows) * n, 0xFFFFFFFFull);

    // A huge font and huge address digits are capped; the biggest client rectangle still gives
    // a sane view.
    input = MultiLineInput(600, 80, 1000);
    input.nCharWidth = INT_MAX;
    input.nRowHeight = INT_MAX;
    input.nAddressDigits = 1000;
    input.bShowAddress = true;
    input.bAutoBytesPerRow = true;
    input.rcClient = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    result = ComputeLayout(input);
    EXPECT_EQ(result.layout.nCharWidth, kMaxCellExtent);
    EXPECT_EQ(result.layout.nAddressWidth, kMaxAddressDigits * kMaxCellExtent + 5);
    EXPECT_EQ(ViewWidth(result.layout), 0xFFFFFFFFu - 10);
    EXPECT_GE(result.layout.nBytesPerRow, 1u);
    EXPECT_LE(result.nContentWidth, kMaxContentWidth);
    EXPECT_EQ(result.nMaxHorzOffset, 0u);
}

TEST(HexLayoutTest, ScrollBarValues) {
    // 100 bytes, 16 per row, 5 full rows: the vertical bar runs 0..6 with a page of 5.
    const LayoutResult rows = ComputeLayout(MultiLineInput(600, 80, 100));
    ScrollBarValues bar = VerticalScrollBar(rows.layout, 1, rows.nMaxTopRow);
    EXPECT_TRUE(bar.bShow);
    EXPECT_EQ(bar.nMin, 0);
    EXPECT_EQ(bar.nMax, 6);
    EXPECT_EQ(bar.nPage, 5u);
    EXPECT_EQ(bar.nPos, 1);
    EXPECT_EQ(VerticalScrollBar(rows.layout, 9, rows.nMaxTopRow).nPos, 2);
    EXPECT_FALSE(HorizontalScrollBar(rows.layout, 0, rows.nMaxHorzOffset).bShow);

    const LayoutResult fitting = ComputeLayout(MultiLineInput(600, 200, 100));
    EXPECT_FALSE(VerticalScrollBar(fitting.layout, 0, fitting.nMaxTopRow).bShow);

    // 592 pixels of content in a 200-pixel view: page 200, range 0..591.
    LayoutInput input = MultiLineInput(200, 80, 1000);
    input.nBytesPerRowSetting = 25;
    const LayoutResult wide = ComputeLayout(input);
    bar = HorizontalScrollBar(wide.layout, 500, wide.nMaxHorzOffset);
    EXPECT_TRUE(bar.bShow);
    EXPECT_EQ(bar.nPage, 200u);
    EXPECT_EQ(bar.nMax, 591);
    EXPECT_EQ(bar.nPos, 392);

    // More rows than a scroll bar can count: the bar counts a scale of them, and its thumb
    // reaches the last top row exactly instead of stopping short.
    input = MultiLineInput(600, 80, 0xFFFFFFFF);
    input.nBytesPerRowSetting = 1;
    const LayoutResult huge = ComputeLayout(input);
    bar = VerticalScrollBar(huge.layout, huge.nMaxTopRow, huge.nMaxTopRow);
    EXPECT_EQ(bar.nMax, kScaledRowRange);
    EXPECT_EQ(bar.nPos + static_cast<int>(bar.nPage) - 1, bar.nMax);
    EXPECT_EQ(TopRowFromScrollPosition(huge.layout, bar.nPos, huge.nMaxTopRow), huge.nMaxTopRow);
}

// Data longer than 32 bits count: rows, the last top row and the bar's scale at the first and
// the last rows, for 2^32 + 7 bytes (one row more than 2^28 rows of 16) and for 2^40 bytes.
TEST(HexLayoutTest, RowsAndScrollBarOfDataBeyondFourGiB) {
    struct Case {
        HexPos length;
        HexPos totalRows;
        bool scaled;  // more rows than the bar counts one by one
    };
    const Case cases[] = {
        {(HexPos{1} << 32) + 7, (HexPos{1} << 28) + 1, false},
        {HexPos{1} << 40, HexPos{1} << 36, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const LayoutResult result = ComputeLayout(MultiLineInput(600, 80, c.length));
        EXPECT_EQ(result.nTotalRows, c.totalRows);
        EXPECT_EQ(result.nMaxTopRow, c.totalRows - 5);  // 5 full rows in sight
        EXPECT_EQ(result.nAddressDigits, c.length == (HexPos{1} << 40) ? 10u : 9u);

        const HexPos last = result.nMaxTopRow;
        const ScrollBarValues first = VerticalScrollBar(result.layout, 0, last);
        const ScrollBarValues end = VerticalScrollBar(result.layout, last, last);
        EXPECT_TRUE(first.bShow);
        EXPECT_EQ(first.nPos, 0);
        // The thumb at the bar's end is the last top row, and the last top row puts it there.
        EXPECT_EQ(end.nPos + static_cast<int>(end.nPage) - 1, end.nMax);
        EXPECT_EQ(TopRowFromScrollPosition(result.layout, end.nPos, last), last);
        EXPECT_EQ(TopRowFromScrollPosition(result.layout, 0, last), 0u);
        EXPECT_EQ(end.nMax == kScaledRowRange, c.scaled);
        // Half way along the bar is half way through the rows, give or take a step of the scale.
        const HexPos middle = TopRowFromScrollPosition(result.layout, end.nPos / 2, last);
        const HexPos step = c.scaled ? last / kScaledRowRange + 1 : 1;
        EXPECT_LE(middle > last / 2 ? middle - last / 2 : last / 2 - middle, step);
        // A position past the bar's end or below its start stays at the last or first row.
        EXPECT_EQ(TopRowFromScrollPosition(result.layout, INT_MAX, last), last);
        EXPECT_EQ(TopRowFromScrollPosition(result.layout, -5, last), 0u);
    }

    // Nothing to scroll in a view without a full row (a wheel turned over an empty, flat view):
    // position and row 0, no division by the missing rows.
    const LayoutResult flat = ComputeLayout(MultiLineInput(600, 0, 0));
    ASSERT_EQ(flat.layout.nFullRows, 0u);
    ASSERT_EQ(flat.nMaxTopRow, 0u);
    EXPECT_EQ(ScrollPositionFromTopRow(flat.layout, 0, 0), 0);
    EXPECT_EQ(ScrollPositionFromTopRow(flat.layout, 7, 0), 0);
    EXPECT_EQ(TopRowFromScrollPosition(flat.layout, 9, 0), 0u);
}

struct ScrollTargetCase {
    UINT position;
    long long delta;
    UINT max;
    UINT expected;
};

TEST(HexLayoutTest, ScrollTargetClampsAtBothEnds) {
    const ScrollTargetCase cases[] = {
        {3, -5, 10, 0},    // ScrollRows(-5) at row 3
        {3, 1000, 2, 2},   // ScrollRows(1000) stops at the largest top row
        {0, 5, 2, 2},      // SB_PAGEDOWN from row 0 with 5 full rows, 7 rows of data
        {2, -1, 2, 1},
        {1, 0, 2, 1},
        {5, 0, 2, 2},      // an old position beyond a new limit
        {0xFFFFFFF0, 100, 0xFFFFFFFF, 0xFFFFFFFF},  // no wrap round to a small row
        {0, LLONG_MIN, 100, 0},
        {0, LLONG_MAX, 100, 100},
        {24, -8, 552, 16},  // SB_LINELEFT with an 8-pixel character
    };
    for (const ScrollTargetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " + " << c.delta << " max " << c.max);
        EXPECT_EQ(ScrollTarget(c.position, c.delta, c.max), c.expected);
    }
}

TEST(HexLayoutTest, WheelScrollsWholeNotchesTowardsTheStartWhenTurnedAway) {
    const struct {
        short delta;
        int rows;
    } cases[] = {
        {240, -2}, {120, -1}, {119, 0}, {0, 0}, {-119, 0}, {-120, 1}, {-121, 1}, {-360, 3},
        {32767, -273}, {-32768, 273},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(WheelRows(c.delta), c.rows);
    }
    // Through the scroll target: +240 from row 5 goes to row 3, -121 from row 5 to row 6.
    EXPECT_EQ(ScrollTarget(5, WheelRows(240), 100), 3u);
    EXPECT_EQ(ScrollTarget(5, WheelRows(-121), 100), 6u);
}

}  // namespace
