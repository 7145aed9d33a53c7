// The hex view's shared state changes without a window: scrolling by rows and pixels up to the
// limits, a range brought into view, SetSelection's ends, and a single-line control that never
// scrolls by rows.
#include <gtest/gtest.h>

#include <vector>

#include "HexLayout.h"
#include "HexStateEditor.h"
#include "HexViewCases.h"

namespace {

using namespace hexview;
using hexcases::MultiLineInput;

// A view of `length` counting bytes on the given layout input, and its state.
struct EditedView {
    explicit EditedView(const LayoutInput& input)
        : bytes(input.nLength, 0x5A), geometry(HexGeometry::Compute(input)),
          multiLine(input.bMultiLine) {}

    std::vector<BYTE> bytes;
    HexGeometry geometry;
    bool multiLine;
    HexViewState state;
    HexEffects effects;

    // Runs one change through a short-lived editor built over this view's data. The state carries
    // over from one call to the next, so a test can build up a position in steps, and a loop over
    // cases has to set its own starting point.
    template <typename Change>
    void Edit(Change change) {
        const HexViewContext context{geometry, bytes.data(), bytes.size(), false, multiLine,
                                     POINT{4, 4}};
        // Cleared first so that afterwards the effects hold only what this change asked for; the
        // checks for empty effects depend on it.
        effects.clear();
        HexStateEditor editor(context, state, effects);
        change(editor);
    }
};

TEST(StateEditorTest, ScrollRowsAndPixelsStopAtTheirLimits) {
    // 4000 bytes in rows of 16 with addresses, in a view 150 pixels wide and 5 rows high.
    LayoutInput input = MultiLineInput(150, 80, 4000);
    input.bShowAddress = true;
    EditedView view(input);
    const UINT maxTop = view.geometry.MaxTopRow();
    const UINT maxOffset = view.geometry.MaxHorzOffset();
    // 4000 bytes at 16 per row make 250 rows, and 5 of them fit the view, so the last top row that
    // still fills it is 245.
    ASSERT_EQ(maxTop, 250u - 5u);
    ASSERT_GT(maxOffset, 0u) << "16 bytes and their addresses are wider than 150 pixels";
    struct Case {
        UINT from;
        int delta;
        UINT to;
    };
    // The delta is signed but rows are not: 3 - 5 has to end at 0 rather than wrap to a huge row,
    // and 3 + 1000 at 245.
    const Case rows[] = {{3, -5, 0}, {3, 1000, maxTop}, {3, 2, 5}, {0, -1, 0},
                         {maxTop, 1, maxTop}};
    for (const Case& c : rows) {
        view.Edit([&](HexStateEditor& editor) {
            // Sets the starting row within the same edit, so no case depends on where the one
            // before it ended.
            editor.SetTopRow(c.from, false);
            editor.ScrollRows(c.delta, true);
        });
        EXPECT_EQ(view.state.scroll.topRow, c.to) << c.from << " by " << c.delta;
    }
    const Case pixels[] = {{3, -5, 0}, {3, 100000, maxOffset}, {3, 2, 5}};
    for (const Case& c : pixels) {
        view.Edit([&](HexStateEditor& editor) {
            editor.SetHorzOffset(c.from, false);
            editor.ScrollPixels(c.delta, true);
        });
        EXPECT_EQ(view.state.scroll.horzOffset, c.to) << c.from << " by " << c.delta;
    }
}

TEST(StateEditorTest, ScrollIntoViewMovesTheViewOnlyAsFarAsTheRangeNeeds) {
    // 4000 bytes, complete rows 10 to 14 at top row 10.
    EditedView view(MultiLineInput(400, 80, 4000));
    // The expected top rows below are worked out for exactly five complete rows.
    ASSERT_EQ(view.geometry.Layout().nFullRows, 5u);
    struct Case {
        const char* what;
        UINT first;
        UINT last;
        UINT topRow;
    };
    // Byte 240 is in row 15, so the top moves to 11 and rows 11 to 15 show. Bytes 195 to 480 span
    // rows 12 to 30, too many to fit, so the view stops with row 12 on top instead of pushing the
    // start out. Bytes 32 to 149 end in row 9, which becomes the lowest complete row at top 5.
    // Bytes 150 to 250 span rows 9 to 15 and already fill the view, so nothing moves.
    const Case cases[] = {
        {"first byte of the row below", 240, 240, 11},
        {"another byte of that row", 250, 250, 11},
        {"a byte inside the complete rows", 200, 200, 10},
        {"a byte above", 80, 80, 5},
        {"long range starting below the top", 16 * 12 + 3, 16 * 30, 12},
        {"long range ending in the rows above", 32, 16 * 9 + 5, 5},
        {"range over all complete rows", 150, 250, 10},
    };
    for (const Case& c : cases) {
        view.Edit([&](HexStateEditor& editor) {
            editor.SetTopRow(10, false);
            editor.ScrollIntoView(HexRange{c.first, c.last}, false);
        });
        EXPECT_EQ(view.state.scroll.topRow, c.topRow) << c.what;
    }
}

TEST(StateEditorTest, SetSelectionClampsEndsAndKeepsCaretAndAnchor) {
    EditedView view(MultiLineInput(400, 80, 100));
    // Set once before the loop, so the checks after it cover every case.
    view.state.caret = {42, false};
    view.state.selection.anchor = 7;
    struct Case {
        UINT start, end;
        UINT storedStart, storedEnd;
        bool has;
    };
    // The last of the 100 bytes is 99, so 150 to 200 becomes 99 to 99, still a selection of one
    // byte. Reversed ends keep their order, and a lone end is stored without counting as a
    // selection.
    const Case cases[] = {
        {5, 1000, 5, 99, true},    {0, 99, 0, 99, true},         {150, 200, 99, 99, true},
        {50, 10, 50, 10, true},    {kNone, kNone, kNone, kNone, false},
        {7, kNone, 7, kNone, false}, {kNone, 3, kNone, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "-" << c.end);
        view.Edit([&](HexStateEditor& editor) {
            editor.SetSelection(c.start, c.end, false, false);
        });
        EXPECT_EQ(ToEdgePosition(view.state.selection.start), c.storedStart);
        EXPECT_EQ(ToEdgePosition(view.state.selection.end), c.storedEnd);
        EXPECT_EQ(view.state.HasSelection(), c.has);
    }
    EXPECT_EQ(view.state.caret, (HexCaret{42, false}));
    EXPECT_EQ(view.state.selection.anchor, HexPos{7});

    // The same selection again changes nothing and asks for no repaint.
    view.Edit([&](HexStateEditor& editor) { editor.SetSelection(1, 2, false, true); });
    // The loop left other ends behind, so this call is a real change; it shows that the empty
    // effects after the repeat mean something.
    EXPECT_FALSE(view.effects.empty());
    view.Edit([&](HexStateEditor& editor) { editor.SetSelection(1, 2, false, true); });
    EXPECT_TRUE(view.effects.empty());

    // Without data every end becomes "none".
    EditedView empty(MultiLineInput(400, 80, 0));
    // With length 0 there is no last byte to clamp to, and length - 1 would wrap.
    empty.Edit([&](HexStateEditor& editor) { editor.SetSelection(3, 4, false, false); });
    EXPECT_FALSE(empty.state.selection.start);
    EXPECT_FALSE(empty.state.selection.end);
}

TEST(StateEditorTest, ASingleLineControlNeverScrollsByRows) {
    LayoutInput input = MultiLineInput(490, 30, 40);
    // Has to be set before the view is built, since both the geometry and the flag handed to the
    // editor are taken from the input there.
    input.bMultiLine = false;
    input.nBytesPerRowSetting = 8;
    EditedView view(input);
    // All 40 bytes share one row despite the setting of 8, which leaves no row to scroll to.
    ASSERT_EQ(view.geometry.BytesPerRow(), 40u);
    ASSERT_EQ(view.geometry.MaxTopRow(), 0u);
    // One edit holds all three calls, so the empty effects below speak for each of them.
    view.Edit([&](HexStateEditor& editor) {
        editor.SetTopRow(3, true);
        editor.ScrollRows(1, true);
        editor.ScrollRows(WheelRows(-240), true);
    });
    EXPECT_EQ(view.state.scroll.topRow, 0u);
    EXPECT_TRUE(view.effects.empty()) << "nothing to carry out";
}

}  // namespace
