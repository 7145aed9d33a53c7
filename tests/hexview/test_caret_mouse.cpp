// Caret, selection and mouse arithmetic of the hex view: point to byte and digit, caret place and
// clipping, ScrollIntoView, drag detection, auto-scroll delays and the selection rules.
#include <gtest/gtest.h>

#include <vector>

#include "HexCaretMouse.h"
#include "HexSelection.h"
#include "HexViewCases.h"

namespace {

using namespace hexview;
using hexcases::MultiLineInput;

// A point in row `row` of the view, `offset` pixels right of the first digit's left edge.
POINT HexPoint(const HexLayout& layout, LONG offset, LONG rowY) {
    return {layout.rcView.left + static_cast<LONG>(layout.nHexLeft) + offset,
            layout.rcView.top + rowY};
}

struct PointCase {
    LONG offset;
    LONG y;
    UINT pos;
    bool high;
};

TEST(PointToPositionTest, PointsGoToTheNearestDigitBoundary) {
    // 8-pixel cells: 0 to 3 pixels give the high digit, 4 to 19 the low one, 20 on the next byte.
    const HexLayout layout = ComputeLayout(MultiLineInput(600, 80, 1000)).layout;
    const PointCase cases[] = {
        {0, 8, 0, true},   {3, 8, 0, true},   {4, 8, 0, false},  {11, 8, 0, false},
        {19, 8, 0, false}, {20, 8, 1, true},  {27, 8, 1, true},  {28, 8, 1, false},
        {43, 8, 1, false}, {44, 8, 2, true},  {-40, 8, 0, true},  // left of the column
        {0, 0, 0, true},   {0, 15, 0, true},  {0, 16, 16, true}, {0, 79, 64, true},
        {0, -30, 0, true},                                        // above the view: row 0
        {0, 80, 80, true}, {0, 500, 80, true},  // below the rows: the row just below them
        {372, 8, 15, false}, {900, 8, 15, false},  // right of the column: last byte, low
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " y " << c.y);
        const HexPosition position =
            PointToPosition(HexPoint(layout, c.offset, c.y), layout, 0, 0, 1000);
        EXPECT_EQ(position.nPos, c.pos);
        EXPECT_EQ(position.bHighNibble, c.high);
    }
}

TEST(PointToPositionTest, FollowsTheScrollPositions) {
    const HexLayout layout = ComputeLayout(MultiLineInput(200, 80, 1000)).layout;
    // Three rows down and three cells further left.
    const HexPosition position = PointToPosition(HexPoint(layout, 0, 20), layout, 3, 24, 1000);
    EXPECT_EQ(position.nPos, 4u * 16 + 1);
    EXPECT_TRUE(position.bHighNibble);
}

TEST(PointToPositionTest, AddressAndCharacterColumnsMapOntoTheHexColumn) {
    LayoutInput input = MultiLineInput(600, 80, 1000);
    input.bShowAddress = true;
    input.bShowCharacters = true;
    const HexLayout layout = ComputeLayout(input).layout;
    const LONG rowY = 16 + 8;  // row 1

    const POINT inAddress{layout.rcView.left + 10, layout.rcView.top + rowY};
    HexPosition position = PointToPosition(inAddress, layout, 0, 0, 1000);
    EXPECT_EQ(position.nPos, 16u);
    EXPECT_TRUE(position.bHighNibble);

    const POINT inCharacters{layout.rcView.left + static_cast<LONG>(layout.nCharsLeft) + 20,
                             layout.rcView.top + rowY};
    position = PointToPosition(inCharacters, layout, 0, 0, 1000);
    EXPECT_EQ(position.nPos, 31u);
    EXPECT_FALSE(position.bHighNibble);
}

TEST(PointToPositionTest, PointsPastTheDataGiveTheLastByteLowDigit) {
    const HexLayout layout = ComputeLayout(MultiLineInput(600, 80, 100)).layout;
    // Top row 2: the view shows rows 2 to 6, row 6 holds bytes 96 to 99.
    const POINT points[] = {HexPoint(layout, 10 * 24, 4 * 16 + 8), HexPoint(layout, 0, 500)};
    for (const POINT& pt : points) {
        const HexPosition position = PointToPosition(pt, layout, 2, 0, 100);
        EXPECT_EQ(position.nPos, 99u);
        EXPECT_FALSE(position.bHighNibble);
    }
}

TEST(PointToPositionTest, ComputesPositionsNearTheTopOf32BitsWithoutWrapping) {
    const LayoutResult view = ComputeLayout(MultiLineInput(600, 80, 0xFFFFFFFF));
    const UINT top = view.nMaxTopRow;  // rows 0x0FFFFFFB to 0x0FFFFFFF
    HexPosition position =
        PointToPosition(HexPoint(view.layout, 0, 4 * 16 + 8), view.layout, top, 0, 0xFFFFFFFF);
    EXPECT_EQ(position.nPos, 0xFFFFFFF0u);
    EXPECT_TRUE(position.bHighNibble);
    // Below the rows: the row after the last one starts at 2^32, past the data.
    position = PointToPosition(HexPoint(view.layout, 0, 500), view.layout, top, 0, 0xFFFFFFFF);
    EXPECT_EQ(position.nPos, 0xFFFFFFFEu);
    EXPECT_FALSE(position.bHighNibble);

    const CaretPlacement caret =
        CaretGeometry(view.layout, top, 0, 0xFFFFFFFF, 0xFFFFFFFE, false);
    EXPECT_TRUE(caret.bVisible);
    EXPECT_EQ(caret.y, 5 + 4 * 16 + 1);
}

TEST(PointToPositionTest, EmptyDataAndMissingLayoutGiveNoByteOutsideTheData) {
    const HexLayout layout = ComputeLayout(MultiLineInput(600, 80, 0)).layout;
    HexPosition position = PointToPosition(HexPoint(layout, 30, 30), layout, 0, 0, 0);
    EXPECT_EQ(position.nPos, kNone);

    const HexLayout neverComputed{};
    position = PointToPosition({100, 100}, neverComputed, 7, 0, 1000);
    EXPECT_EQ(position.nPos, 0u);
    EXPECT_TRUE(position.bHighNibble);
}

TEST(CaretGeometryTest, CaretPositionMapsBackToItsByteAndDigit) {
    // The main dialog turns the caret's client position back into a byte; for every caret that
    // was not cut at the left edge this must give exactly the caret's byte and digit.
    const HexLayout layout = ComputeLayout(MultiLineInput(200, 84, 1000)).layout;
    const UINT offsets[] = {0, 8, 13, 100, 176};
    const UINT topRows[] = {0, 3};
    int checked = 0;
    for (UINT horz : offsets) {
        for (UINT top : topRows) {
            const UINT first = top * 16;
            for (UINT pos = first; pos < first + layout.nVisibleRows * 16; ++pos) {
                for (bool high : {true, false}) {
                    const CaretPlacement caret = CaretGeometry(layout, top, horz, 1000, pos, high);
                    if (!caret.bVisible || caret.x == layout.rcView.left - 2) continue;
                    const HexPosition back =
                        PointToPosition({caret.x, caret.y}, layout, top, horz, 1000);
                    ASSERT_EQ(back.nPos, pos) << "horz " << horz << " top " << top;
                    ASSERT_EQ(back.bHighNibble, high) << "horz " << horz << " pos " << pos;
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 500);
}

struct CaretCase {
    UINT top;
    UINT horz;
    UINT pos;
    bool high;
    bool visible;
    LONG x;
    LONG y;
    UINT width;
    UINT height;
};

TEST(CaretGeometryTest, PlacesAndClipsTheCaret) {
    // View 200 by 84 pixels from (5, 5): 5 full rows and a partial sixth one 4 pixels high.
    const HexLayout layout = ComputeLayout(MultiLineInput(200, 84, 1000)).layout;
    const CaretCase cases[] = {
        {0, 0, 0, true, true, 5, 6, 8, 15},
        {0, 0, 17, false, true, 37, 22, 8, 15},  // row 1, low digit of its second byte
        {0, 0, 80, true, true, 5, 86, 8, 3},     // the partial row: as high as it shows, less 1
        {0, 0, 96, true, false, 0, 0, 0, 0},     // below the visible rows
        {3, 0, 47, true, false, 0, 0, 0, 0},     // above the top row
        {3, 0, 48, true, true, 5, 6, 8, 15},
        {0, 170, 15, false, true, 203, 6, 4, 15},  // cut 2 pixels right of the view
        {0, 0, 8, false, true, 205, 6, 2, 15},     // starts on the right edge
        {0, 0, 13, false, false, 0, 0, 0, 0},      // wholly right of the view
        {0, 4, 0, true, true, 3, 6, 6, 15},        // cut 2 pixels left of the view
        {0, 9, 0, true, true, 3, 6, 1, 15},        // one pixel of it left
        {0, 10, 0, true, false, 0, 0, 0, 0},       // wholly left of that
    };
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " horz " << c.horz << " pos "
                                        << c.pos << (c.high ? " high" : " low"));
        const CaretPlacement caret = CaretGeometry(layout, c.top, c.horz, 1000, c.pos, c.high);
        EXPECT_EQ(caret.bVisible, c.visible);
        if (!c.visible) continue;
        EXPECT_EQ(caret.x, c.x);
        EXPECT_EQ(caret.y, c.y);
        EXPECT_EQ(caret.nWidth, c.width);
        EXPECT_EQ(caret.nHeight, c.height);
    }
    EXPECT_FALSE(CaretGeometry(layout, 0, 0, 0, 0, true).bVisible);       // no data
    EXPECT_FALSE(CaretGeometry(HexLayout{}, 0, 0, 1000, 0, true).bVisible);  // no layout
}

TEST(CaretGeometryTest, CaretIsCreatedAgainOnlyWhenItsSizeChanges) {
    const CaretPlacement caret{true, 5, 6, 8, 15};
    EXPECT_TRUE(CaretNeedsCreating(false, 8, 15, caret));
    EXPECT_FALSE(CaretNeedsCreating(true, 8, 15, caret));
    EXPECT_TRUE(CaretNeedsCreating(true, 6, 15, caret));
    EXPECT_TRUE(CaretNeedsCreating(true, 8, 3, caret));
}

struct IntoViewCase {
    UINT top;
    UINT first;
    UINT last;
    bool setTop;
    UINT newTop;
};

TEST(ScrollIntoViewTest, ScrollsVerticallyByWholeRows) {
    // 1000 bytes, 16 per row, 5 full rows: 63 rows, largest top row 58.
    const LayoutResult view = ComputeLayout(MultiLineInput(600, 80, 1000));
    const IntoViewCase cases[] = {
        {0, 80, 80, true, 1},    // first byte of the row below the complete rows: one row
        {0, 95, 95, true, 1},    // any byte of that row: one row
        {0, 79, 79, false, 0},   // inside the complete rows: nothing
        {0, 0, 0, false, 0},
        {3, 47, 47, true, 2},    // above the top row: its row becomes the top
        {3, 48, 48, false, 3},
        {0, 100, 300, true, 6},  // longer than a page, starting below the top: first row on top
        {0, 300, 100, true, 6},  // the same range with its ends the other way round
        {10, 100, 300, false, 10},  // covers every complete row
        {10, 0, 200, true, 8},   // longer than a page, above: its last row at the bottom
        {0, 999, 999, true, 58},
    };
    for (const IntoViewCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "top " << c.top << " range " << c.first << ".."
                                        << c.last);
        const ScrollIntoViewResult result =
            ScrollIntoView(c.first, c.last, view.layout, c.top, 0, view.nMaxTopRow, 0);
        EXPECT_EQ(result.bSetTopRow, c.setTop);
        EXPECT_EQ(result.nTopRow, c.newTop);
        EXPECT_FALSE(result.bSetHorzOffset);
    }
    // The new top row is clamped to the limit given.
    EXPECT_EQ(ScrollIntoView(999, 999, view.layout, 0, 0, 20, 0).nTopRow, 20u);
}

TEST(ScrollIntoViewTest, ViewLowerThanOneRowShowsTheRowAskedFor) {
    const LayoutResult view = ComputeLayout(MultiLineInput(600, 10, 1000));
    ASSERT_EQ(view.layout.nFullRows, 0u);
    ScrollIntoViewResult result = ScrollIntoView(40, 40, view.layout, 0, 0, view.nMaxTopRow, 0);
    EXPECT_TRUE(result.bSetTopRow);
    EXPECT_EQ(result.nTopRow, 2u);
    result = ScrollIntoView(40, 40, view.layout, 2, 0, view.nMaxTopRow, 0);
    EXPECT_FALSE(result.bSetTopRow);
}

struct HorizontalCase {
    UINT horz;
    UINT first;
    UINT last;
    bool setHorz;
    UINT newHorz;
};

TEST(ScrollIntoViewTest, ScrollsHorizontallyToTheRangesDigits) {
    // 376 pixels of hex digits in a 200-pixel view: largest offset 176.
    const LayoutResult view = ComputeLayout(MultiLineInput(200, 80, 1000));
    ASSERT_EQ(view.nMaxHorzOffset, 176u);
    const HorizontalCase cases[] = {
        {0, 10, 10, true, 61},    // right of the view: its second digit comes in from the right
        {100, 2, 2, true, 48},    // left of the view: its first digit goes to the left edge
        {0, 5, 5, false, 0},      // inside the view
        {50, 0, 15, false, 50},   // wider than the view
        {0, 15, 15, true, 176},   // clamped to the largest offset
    };
    for (const HorizontalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "horz " << c.horz << " range " << c.first << ".."
                                        << c.last);
        const ScrollIntoViewResult result = ScrollIntoView(
            c.first, c.last, view.layout, 0, c.horz, view.nMaxTopRow, view.nMaxHorzOffset);
        EXPECT_EQ(result.bSetHorzOffset, c.setHorz);
        EXPECT_EQ(result.nHorzOffset, c.newHorz);
        if (c.setHorz) {
            // The byte's caret can be seen afterwards.
            EXPECT_TRUE(CaretGeometry(view.layout, 0, result.nHorzOffset, 1000, c.first, true)
                            .bVisible);
        }
    }
}

TEST(DragTest, DetectionRectangleSurroundsTheButtonDownPoint) {
    const struct {
        POINT pt;
        int cx;
        int cy;
        RECT expected;
    } cases[] = {
        {{100, 50}, 4, 4, {98, 48, 102, 52}},
        {{100, 50}, 5, 3, {98, 49, 103, 52}},
        {{0, 0}, 1, 1, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        const RECT rect = DragDetectRect(c.pt, c.cx, c.cy);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
        EXPECT_TRUE(IsPointInRect(rect, c.pt));
    }
    const RECT rect = DragDetectRect({100, 50}, 4, 4);
    EXPECT_TRUE(IsPointInRect(rect, {101, 51}));
    EXPECT_FALSE(IsPointInRect(rect, {102, 50}));  // right and bottom edges are outside
    EXPECT_FALSE(IsPointInRect(rect, {100, 52}));
    EXPECT_FALSE(IsPointInRect(rect, {97, 50}));
    for (POINT pt : {POINT{-1, -1}, POINT{0, 0}, POINT{-2, -2}}) {
        EXPECT_FALSE(IsPointInRect(kNoDragRect, pt));
    }
}

TEST(DragTest, DraggingUpwardsSelectsFromTheCaretToTheAnchor) {
    const HexLayout layout = ComputeLayout(MultiLineInput(600, 80, 1000)).layout;
    // Byte 40 is row 2, column 8; byte 10 row 0, column 10.
    const HexPosition anchor = PointToPosition(HexPoint(layout, 8 * 24, 40), layout, 0, 0, 1000);
    const HexPosition caret = PointToPosition(HexPoint(layout, 10 * 24, 8), layout, 0, 0, 1000);
    ASSERT_EQ(anchor.nPos, 40u);
    ASSERT_EQ(caret.nPos, 10u);
    const HexRange selection = HexRange::Between(anchor.nPos, caret.nPos);
    EXPECT_EQ(selection.start, 10u);
    EXPECT_EQ(selection.end, 40u);
}

TEST(AutoScrollTest, DelayShrinksWithTheDistanceBeyondTheView) {
    const struct {
        long long distance;
        WORD delay;
    } cases[] = {
        {1, 7},  {3, 7},  {4, 6},  {8, 6},  {9, 5},  {13, 5},  {14, 4}, {18, 4},
        {19, 3}, {23, 3}, {24, 2}, {28, 2}, {29, 1}, {1000, 1}, {0x7FFFFFFFFFFFLL, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(AutoScrollDelay(c.distance), c.delay);
    }
}

TEST(AutoScrollTest, MovesAboveAndBelowTheViewStartIt) {
    const RECT view{5, 5, 605, 85};
    using Action = DragAutoScroll::Action;
    const struct {
        POINT pt;
        bool multiLine;
        Action action;
        int step;
        WORD delay;
    } cases[] = {
        {{100, -5}, true, Action::kStart, -1, 5},     // 10 pixels above
        {{100, 95}, true, Action::kStart, +1, 5},     // 10 pixels below
        {{100, 4}, true, Action::kStart, -1, 7},      // 1 pixel above
        {{100, -2000000}, true, Action::kStart, -1, 1},
        {{100, 85}, true, Action::kKeep, 0, 0},       // on the bottom edge
        {{0, 50}, true, Action::kKeep, 0, 0},         // beside the view
        {{700, 50}, true, Action::kKeep, 0, 0},
        {{100, 50}, true, Action::kStop, 0, 0},       // back inside
        {{100, -5}, false, Action::kStop, 0, 0},      // a single-line control never scrolls
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
        const DragAutoScroll result = AutoScrollForDragPoint(c.pt, view, c.multiLine);
        EXPECT_EQ(result.action, c.action);
        if (c.action != Action::kStart) continue;
        EXPECT_EQ(result.nStep, c.step);
        EXPECT_EQ(result.nDelay, c.delay);
    }
}

TEST(AutoScrollTest, StepsComeEveryDelayPlusOneTicks) {
    // 10 pixels: every 6 ticks; 30 pixels or more: every 2; 1 to 3 pixels: every 8.
    const struct {
        long long distance;
        int ticksPerStep;
    } cases[] = {{10, 6}, {30, 2}, {2, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        const WORD delay = AutoScrollDelay(c.distance);
        WORD countdown = delay;  // StartAutoScroll begins the countdown at the delay
        std::vector<int> stepTicks;
        for (int tick = 1; tick <= 40; ++tick) {
            const AutoScrollTick result = TickAutoScroll(countdown, delay);
            countdown = result.nCountdown;
            if (result.bStep) stepTicks.push_back(tick);
        }
        ASSERT_GE(stepTicks.size(), 3u);
        EXPECT_EQ(stepTicks[0], c.ticksPerStep);
        for (size_t i = 1; i < stepTicks.size(); ++i) {
            EXPECT_EQ(stepTicks[i] - stepTicks[i - 1], c.ticksPerStep);
        }
    }
}

TEST(SelectionTest, SetSelectionClampsEndsWithoutReordering) {
    const struct {
        UINT start;
        UINT end;
        UINT length;
        UINT expectedStart;
        UINT expectedEnd;
    } cases[] = {
        {5, 1000, 100, 5, 99},
        {kNone, kNone, 100, kNone, kNone},
        {kNone, 1000, 100, kNone, 99},
        {100, 100, 100, 99, 99},
        {10, 5, 100, 10, 5},        // not reordered
        {0, 50, 0, kNone, kNone},   // no data: no selection
        {0xFFFFFFFE, 3, 0xFFFFFFFF, 0xFFFFFFFE, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " of " << c.length);
        EXPECT_EQ(ToEdgePosition(ClampSelectionEnd(FromEdgePosition(c.start), c.length)),
                  c.expectedStart);
        EXPECT_EQ(ToEdgePosition(ClampSelectionEnd(FromEdgePosition(c.end), c.length)),
                  c.expectedEnd);
    }
    EXPECT_TRUE(HasSelection(0, 0));
    EXPECT_FALSE(HasSelection(kNone, 5));
    EXPECT_FALSE(HasSelection(5, kNone));
    EXPECT_FALSE(HasSelection(kNone, kNone));
}

TEST(SelectionTest, MouseAndKeyboardSelectionPutsTheSmallerEndFirst) {
    const HexRange up = HexRange::Between(40, 10);
    EXPECT_EQ(up.start, 10u);
    EXPECT_EQ(up.end, 40u);
    const HexRange down = HexRange::Between(10, 40);
    EXPECT_EQ(down.start, 10u);
    EXPECT_EQ(down.end, 40u);
    const HexRange one = HexRange::Between(7, 7);
    EXPECT_EQ(one.start, 7u);
    EXPECT_EQ(one.end, 7u);
}

}  // namespace
