// The hex view's state values: positions at the control's 32-bit edge, the selection's ends and
// range, the aggregate's comparison, and the geometry that painting and the mouse share.
#include <gtest/gtest.h>

#include "HexGeometry.h"
#include "HexViewCases.h"
#include "HexViewState.h"

namespace {

using namespace hexview;
using hexcases::MultiLineInput;

TEST(HexViewStateTest, EdgePositionsConvertWithNoneAsEmpty) {
    struct Case {
        UINT edge;
        std::optional<HexPos> pos;
    };
    const Case cases[] = {{0, HexPos{0}},
                          {1234, HexPos{1234}},
                          {0xFFFFFFFE, HexPos{0xFFFFFFFE}},
                          {0xFFFFFFFF, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(FromEdgePosition(c.edge), c.pos) << c.edge;
        EXPECT_EQ(ToEdgePosition(c.pos), c.edge) << c.edge;
    }
    // Positions that do not fit the edge's 32 bits read as none there.
    EXPECT_EQ(ToEdgePosition(HexPos{0x1'0000'0000}), kNone);
    EXPECT_EQ(ToEdgePosition(HexPos{0xFFFFFFFF}), kNone);
}

TEST(HexViewStateTest, ASelectionNeedsBothEnds) {
    HexSelection selection;
    EXPECT_FALSE(selection.Range());
    selection.start = 7;
    EXPECT_FALSE(selection.Range()) << "one end alone is no selection";
    selection.end = 3;
    ASSERT_TRUE(selection.Range());
    // The ends stay in the order they were set; First and Last put them in order.
    EXPECT_EQ(selection.Range()->start, 7u);
    EXPECT_EQ(selection.Range()->First(), 3u);
    EXPECT_EQ(selection.Range()->Last(), 7u);
    EXPECT_FALSE(selection.Range()->Contains(5)) << "a reversed range holds nothing";

    selection.anchor = 40;
    selection.ClearRange();
    EXPECT_FALSE(selection.start);
    EXPECT_FALSE(selection.end);
    EXPECT_EQ(selection.anchor, HexPos{40}) << "ending the selection keeps the anchor";

    EXPECT_EQ(HexRange::Between(40, 10), (HexRange{10, 40}));
    EXPECT_EQ(HexRange::Between(10, 40), (HexRange{10, 40}));
    EXPECT_TRUE((HexRange{10, 40}).Contains(10));
    EXPECT_TRUE((HexRange{10, 40}).Contains(40));
    EXPECT_FALSE((HexRange{10, 40}).Contains(41));
}

TEST(HexViewStateTest, StatesDifferInEachOfTheirParts) {
    const HexViewState base{};
    EXPECT_EQ(base, HexViewState{});
    EXPECT_FALSE(base.HasSelection());
    std::vector<HexViewState> changed(9, base);
    changed[0].caret.byte = 1;
    changed[1].caret.highDigit = false;
    changed[2].selection.anchor = 0;
    changed[3].selection.start = 0;
    changed[4].selection.end = 0;
    changed[5].scroll.topRow = 1;
    changed[6].scroll.horzOffset = 1;
    changed[7].drag.dragDetect = kNoDragRect;
    changed[8].drag.autoScrollActive = true;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        EXPECT_NE(changed[i], base) << i;
        EXPECT_FALSE(changed[i] == base) << i;
    }
}

TEST(HexGeometryTest, TheMouseHitsTheByteWhoseCaretAndColumnAreDrawnThere) {
    LayoutInput input = MultiLineInput(300, 84, 1000);
    input.bShowAddress = true;
    input.bShowCharacters = true;
    const HexGeometry geometry = HexGeometry::Compute(input);
    ASSERT_GT(geometry.MaxTopRow(), 0u);
    int checked = 0;
    for (const HexScrollPosition scroll : {HexScrollPosition{0, 0}, HexScrollPosition{3, 60}}) {
        const RECT hex = geometry.HexColumn(scroll);
        // The columns follow each other with the gap behind the address and the hex digits.
        EXPECT_EQ(geometry.AddressColumn(scroll).right + LONG{kColumnGap}, hex.left);
        EXPECT_EQ(hex.right + LONG{kColumnGap}, geometry.CharColumn(scroll).left);
        const HexPos first = scroll.topRow * geometry.BytesPerRow();
        for (HexPos byte = first; byte < first + geometry.BytesPerRow(); ++byte) {
            for (bool high : {true, false}) {
                const HexCaret caret{byte, high};
                const CaretPlacement place = geometry.CaretRect(scroll, 1000, caret);
                if (!place.bVisible || place.x <= geometry.Layout().rcView.left - 2) continue;
                // Inside the hex column as painted, and mapped back to the same digit.
                EXPECT_GE(place.x, hex.left);
                EXPECT_LT(place.x, hex.right);
                EXPECT_EQ(geometry.HitTest({place.x, place.y}, scroll, 1000), caret);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 20);
}

TEST(HexGeometryTest, PointsMapToTheNearestDigitBoundaryOfTheirRow) {
    // 100 bytes with addresses and characters, 16 a row, in a view 690 by 190 pixels.
    LayoutInput input = MultiLineInput(690, 190, 100);
    input.bShowAddress = true;
    input.bShowCharacters = true;
    const HexGeometry geometry = HexGeometry::Compute(input);
    const HexLayout& layout = geometry.Layout();
    ASSERT_EQ(layout.nCharWidth, 8u);
    ASSERT_EQ(geometry.BytesPerRow(), 16u);
    const HexScrollPosition scroll{};

    // Around byte 5: 0 to 3 pixels right of its first digit give the high digit, 4 to 19
    // the low digit, from 20 on the next byte's high digit.
    const POINT first{layout.rcView.left + static_cast<LONG>(layout.nHexLeft) + 5 * 3 * 8,
                      layout.rcView.top + 8};
    struct Case {
        LONG dx;
        HexPos byte;
        bool high;
    };
    const Case cases[] = {{-5, 4, false}, {-4, 5, true},  {0, 5, true},  {3, 5, true},
                          {4, 5, false},  {11, 5, false}, {19, 5, false}, {20, 6, true},
                          {23, 6, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(geometry.HitTest({first.x + c.dx, first.y}, scroll, 100),
                  (HexCaret{c.byte, c.high}))
            << "dx " << c.dx;
    }

    const RECT& v = layout.rcView;
    const LONG rowTwo = v.top + static_cast<LONG>(2 * layout.nRowHeight) + 3;
    struct Place {
        const char* where;
        POINT point;
        HexPos byte;
        bool high;
    };
    const Place places[] = {
        {"address column", POINT{v.left + 2, rowTwo}, 32, true},
        {"left of the view", POINT{0, rowTwo}, 32, true},
        {"character column", POINT{v.left + static_cast<LONG>(layout.nCharsLeft) + 20, rowTwo}, 47, false},
        {"above the view", POINT{first.x, 0}, 5, true},
        {"below the data", POINT{first.x, v.top + static_cast<LONG>(8 * layout.nRowHeight)}, 99, false},
        {"far below the view", POINT{first.x, 5000}, 99, false},
    };
    for (const Place& p : places) {
        EXPECT_EQ(geometry.HitTest(p.point, scroll, 100), (HexCaret{p.byte, p.high})) << p.where;
    }
}

TEST(HexGeometryTest, NoDataNoLayoutAndScrollLimits) {
    const HexGeometry geometry = HexGeometry::Compute(MultiLineInput(200, 80, 1000));
    EXPECT_FALSE(geometry.HitTest({30, 30}, {}, 0)) << "no byte without data";
    // Never laid out: every point is byte 0, high digit, and the caret has no place.
    const HexGeometry never;
    EXPECT_EQ(never.HitTest({100, 100}, {7, 0}, 1000), (HexCaret{0, true}));
    EXPECT_FALSE(never.CaretRect({}, 1000, HexCaret{}).bVisible);
    // Scroll positions are pulled into the limits.
    const HexScrollPosition far{1'000'000, 1'000'000};
    EXPECT_EQ(geometry.Clamped(far),
              (HexScrollPosition{geometry.MaxTopRow(), geometry.MaxHorzOffset()}));
    const HexScrollPosition inside{1, 0};
    EXPECT_EQ(geometry.Clamped(inside), inside);
}

}  // namespace
