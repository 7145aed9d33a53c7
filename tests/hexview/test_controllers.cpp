// The hex view's controllers without a window: keys, typed digits, the mouse with drag selection
// and auto-scroll, and the edit commands, each as a plain input and a state in, a state and the
// effects out.
#include <gtest/gtest.h>

#include <vector>

#include "HexClipboardText.h"
#include "HexInput.h"
#include "HexKeys.h"
#include "HexMouseController.h"
#include "HexViewCases.h"

namespace hexview {

// Readable values in failure messages.
void PrintTo(const HexCaret& caret, std::ostream* out) {
    *out << "byte " << caret.byte << (caret.highDigit ? " high" : " low");
}
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of HexRange;
// from the unnamed namespace below it would not be picked up. Both ends belong to the range, so a
// single byte prints as "23-23".
void PrintTo(const HexRange& range, std::ostream* out) {
    *out << range.start << "-" << range.end;
}

}  // namespace hexview

namespace {

using namespace hexview;
using hexcases::BinaryDataBlock;
using hexcases::MultiLineInput;
using hexcases::Pairs;
using Kind = HexInput::Kind;
using Effect = HexEffect::Kind;

// A multi-line view of 1000 bytes, 16 a row, 5 rows of 16 pixels in sight.
struct View {
    // The two digits of 0x5A differ, so a typed digit shows which half it replaced: 'b' on the
    // high digit gives 0xBA, '3' on the low one 0x53.
    std::vector<BYTE> bytes = std::vector<BYTE>(1000, 0x5A);
    // Nothing ties this to bytes. A test that wants data of another length assigns both, or rows
    // and positions are worked out for 1000 bytes while the context reports a different size.
    HexGeometry geometry = HexGeometry::Compute(MultiLineInput(400, 80, 1000));
    bool readOnly = false;
    // Carried from one Run to the next, so a sequence of inputs acts like a user's session. Tests
    // that need a fresh start create a new View.
    HexViewState state;
    HexEffects effects;

    // Built anew for each input, so changes a test makes to readOnly, geometry or bytes take
    // effect at the next Run, even when resizing the vector moved its storage.
    HexViewContext Context() const {
        return {geometry, bytes.data(), bytes.size(), readOnly, true, POINT{4, 4}};
    }
    // Clears the effects first, so Has and effects describe the latest input alone. The chain is a
    // temporary, which means that whatever must survive between inputs, such as a drag or a
    // countdown, has to be in state. The result tells whether the input was taken, not whether it
    // changed anything: Enter returns true with no effects.
    bool Run(const HexInput& input) {
        effects.clear();
        return HexInputChain().Handle(input, Context(), state, effects);
    }
    // Compares the kind alone. Tests that care about position, count or value look at the effect
    // itself.
    bool Has(Effect kind) const {
        for (const HexEffect& effect : effects) {
            if (effect.kind == kind) return true;
        }
        return false;
    }
    // A point on a digit's cell on the screen, nearer its left edge than its right.
    POINT DigitPoint(HexPos byte, bool high) const {
        // A byte takes three 8-pixel cells: two digits and a gap. Byte 23, low digit, is column 7,
        // so x is 8 * (21 + 1) + 1 = 177 pixels into the hex column, and y is the middle of its
        // row. The scrolled top row is subtracted, so set topRow before asking for a point and
        // pass a byte that is not above it. Horizontal scrolling is not taken into account.
        const HexLayout& layout = geometry.Layout();
        const HexPos row = byte / 16 - state.scroll.topRow;
        return {static_cast<LONG>(layout.rcView.left + layout.nHexLeft + 8 * (3 * (byte % 16) +
                                                                              (high ? 0 : 1)) + 1),
                static_cast<LONG>(layout.rcView.top + 16 * row + 8)};
    }
};

// Control keeps its default here; the test of Ctrl+End and Ctrl+Home sets it on the returned
// input.
HexInput Key(UINT key, bool shift = false) {
    HexInput input{Kind::kKeyDown};
    input.key = key;
    input.shift = shift;
    return input;
}

// leftButton matters for moves: left at false, a move counts as one without the button held and
// selects nothing.
HexInput Mouse(Kind kind, POINT point, bool leftButton = false) {
    HexInput input{kind};
    input.point = point;
    input.leftButton = leftButton;
    return input;
}

// Each case runs on its own View with the top row at 0, so the expected top row comes from that
// one key.
TEST(HexControllerTest, KeysMoveTheCaretAndShiftSelectsFromTheAnchor) {
    struct Case {
        UINT key;
        bool shift;
        HexCaret from;
        HexCaret to;
        std::optional<HexRange> range;
        HexPos topRow;
    };
    // The top rows follow from five rows in sight. Down from byte 70 reaches 86 in row 5, one
    // below the last visible row 4, so the top becomes 1. Page Down reaches byte 64 in row 4 and
    // need not scroll. End reaches byte 999 in row 62, and 62 - 4 = 58.
    const Case cases[] = {
        {kKeyRight, false, {10, true}, {10, false}, std::nullopt, 0},
        {kKeyRight, false, {10, false}, {11, true}, std::nullopt, 0},
        {kKeyLeft, false, {10, true}, {9, false}, std::nullopt, 0},
        {kKeyLeft, false, {0, true}, {0, true}, std::nullopt, 0},
        {kKeyDown, false, {70, true}, {86, true}, std::nullopt, 1},  // below the view: scrolls
        {kKeyUp, false, {5, false}, {0, true}, std::nullopt, 0},
        {kKeyPageDown, false, {0, true}, {64, true}, std::nullopt, 0},
        {kKeyEnd, false, {3, true}, {999, false}, std::nullopt, 58},
        {kKeyHome, true, {40, true}, {0, true}, HexRange{0, 40}, 0},
        {kKeyRight, true, {40, false}, {41, true}, HexRange{40, 41}, 0},
    };
    for (const Case& c : cases) {
        View view;
        view.state.caret = c.from;
        // No anchor goes with this old selection, so the Shift cases have to take theirs from the
        // caret's byte before the move: Shift+Home from 40 gives 0-40, with nothing left of 1-2.
        view.state.selection.start = 1;  // an old selection, gone after any move
        view.state.selection.end = 2;
        EXPECT_TRUE(view.Run(Key(c.key, c.shift))) << c.key;
        EXPECT_EQ(view.state.caret, c.to) << c.key;
        EXPECT_EQ(view.state.selection.Range(), c.range) << c.key;
        EXPECT_EQ(view.state.selection.anchor,
                  c.shift ? std::optional<HexPos>{c.from.byte} : std::nullopt)
            << c.key;
        EXPECT_EQ(view.state.scroll.topRow, c.topRow) << c.key;
        // Expected for Left on byte 0 as well, where the caret cannot move but the old selection
        // still has to vanish from the screen.
        EXPECT_TRUE(view.Has(Effect::kRepaint)) << c.key;
        EXPECT_TRUE(view.Has(Effect::kPlaceCaret)) << c.key;
    }
}

// The same caret on the same byte, in failure messages.
struct At {
    HexPos byte;
    bool high;
};

TEST(HexControllerTest, CaretKeysMoveByTheirAmountsClampedToTheData) {
    constexpr UINT kEnter = 0x0D, kDelete = 0x2E, kInsert = 0x2D, kBackspace = 0x08;
    // A page is one row less than the view shows, 4 * 16 = 64 bytes, so one row of the old page
    // stays in sight after a jump.
    const HexPos page = (View().geometry.VisibleRows() - 1) * 16;
    ASSERT_EQ(page, 64u);
    struct Case {
        At from;
        UINT key;
        At to;
    };
    // A vertical move keeps the digit unless it is clamped; then it lands on the outermost digit
    // of the data. Down from 990 would be 1006, so it ends on the low digit of 999, and Page Up
    // from the low digit of 2 ends on the high digit of 0.
    const Case cases[] = {
        {{5, true}, kKeyRight, {5, false}},
        {{5, false}, kKeyRight, {6, true}},
        {{6, true}, kKeyLeft, {5, false}},
        {{5, false}, kKeyLeft, {5, true}},
        {{0, true}, kKeyLeft, {0, true}},        // nothing before byte 0
        {{999, false}, kKeyRight, {999, false}},  // nothing after the last byte
        {{4, true}, kKeyDown, {20, true}},
        {{20, false}, kKeyUp, {4, false}},
        {{990, true}, kKeyDown, {999, false}},  // the last row ends before this column
        {{3, false}, kKeyUp, {0, true}},        // the first row: byte 0, high digit
        {{0, false}, kKeyPageDown, {page, false}},
        {{500, true}, kKeyPageUp, {500 - page, true}},
        {{995, true}, kKeyPageDown, {999, false}},
        {{2, false}, kKeyPageUp, {0, true}},
        {{0, true}, kKeyEnd, {999, false}},
        {{999, false}, kKeyHome, {0, true}},
        {{500, false}, kKeyHome, {0, true}},
        // Keys that do nothing in the control.
        {{7, false}, kEnter, {7, false}},
        {{7, false}, kDelete, {7, false}},
        {{7, false}, kInsert, {7, false}},
        {{7, false}, kBackspace, {7, false}},
    };
    for (const Case& c : cases) {
        View view;
        view.state.caret = {c.from.byte, c.from.high};
        view.Run(Key(c.key));
        EXPECT_EQ(view.state.caret, (HexCaret{c.to.byte, c.to.high}))
            << "key " << c.key << " from " << c.from.byte;
        EXPECT_FALSE(view.state.HasSelection()) << "key " << c.key;
        // The view is writable here, so this shows that Delete and Backspace, arriving as key
        // presses, leave the data alone.
        EXPECT_FALSE(view.Has(Effect::kWriteByte)) << "key " << c.key;
    }
}

TEST(HexControllerTest, ShiftSelectsFromTheAnchorAndAPlainMoveEndsTheSelection) {
    // One View serves the whole table: each step starts from the caret and anchor left by the step
    // before, so the order of the rows matters.
    View view;
    view.state.caret = {10, true};
    const std::optional<HexPos> none;
    struct Step {
        UINT key;
        bool shift;
        At caret;
        std::optional<HexPos> start, end, anchor;
    };
    // The range is worked out afresh from the fixed anchor 10 and the caret's byte, not grown from
    // the previous range. With the caret on 9 it is 9-10, and after Down to 25 it is 10-25, so
    // byte 9 drops out again.
    const Step steps[] = {
        {kKeyRight, true, {10, false}, 10, 10, 10},  // byte 10 alone
        {kKeyRight, true, {11, true}, 10, 11, 10},
        {kKeyLeft, true, {10, false}, 10, 10, 10},
        {kKeyLeft, true, {10, true}, 10, 10, 10},
        {kKeyLeft, true, {9, false}, 9, 10, 10},  // before the anchor: the ends swap
        {kKeyDown, true, {25, false}, 10, 25, 10},
        {kKeyHome, true, {0, true}, 0, 10, 10},
        {kKeyRight, false, {0, false}, none, none, none},  // a plain key ends it
    };
    for (const Step& step : steps) {
        view.Run(Key(step.key, step.shift));
        EXPECT_EQ(view.state.caret, (HexCaret{step.caret.byte, step.caret.high}))
            << "key " << step.key;
        // The ends are compared one by one because Range() gives nothing as soon as one is
        // missing. It would not show an end left behind, which a plain key must clear although a
        // mouse click keeps it.
        EXPECT_EQ(view.state.selection.start, step.start) << "key " << step.key;
        EXPECT_EQ(view.state.selection.end, step.end) << "key " << step.key;
        EXPECT_EQ(view.state.selection.anchor, step.anchor) << "key " << step.key;
    }

    // Shift alone sets the anchor at the caret; the next Shift move selects from there.
    constexpr UINT kShift = 0x10;
    view.state.caret = {40, true};
    view.Run(Key(kShift, true));
    // The plain Right in the last step cleared the anchor, so 40 can come only from this press of
    // Shift.
    EXPECT_EQ(view.state.selection.anchor, HexPos{40});
    EXPECT_FALSE(view.state.HasSelection());
}

TEST(HexControllerTest, TabMovesTheFocusAndOtherKeysDoNothing) {
    View view;
    view.state.caret = {7, false};
    EXPECT_TRUE(view.Run(Key(kKeyTab, true)));
    // A single effect: the caret does not move, so there is nothing to repaint or place.
    ASSERT_EQ(view.effects.size(), 1u);
    EXPECT_EQ(view.effects[0], (HexEffect{Effect::kFocusNext, 1}));
    EXPECT_EQ(view.state.selection.anchor, HexPos{7}) << "Shift anchors even with Tab";

    // The snapshot holds the anchor 7 set by Shift+Tab. Enter without Shift must leave it, unlike
    // a plain caret key, which clears it.
    const HexViewState before = view.state;
    EXPECT_TRUE(view.Run(Key(0x0D)));  // Enter
    EXPECT_TRUE(view.effects.empty());
    EXPECT_EQ(view.state, before);
}

TEST(HexControllerTest, TypedDigitsOverwriteTheCaretsDigit) {
    View view;
    view.state.caret = {999, true};
    HexInput input{Kind::kChar};
    input.key = 'b';
    ASSERT_TRUE(view.Run(input));
    ASSERT_FALSE(view.effects.empty());
    // The effect carries the whole new byte, not the digit: 0x5A with its high digit replaced by B
    // is 0xBA.
    HexEffect write{Effect::kWriteByte, 999};
    write.value = 0xBA;
    EXPECT_EQ(view.effects.front(), write);
    EXPECT_EQ(view.state.caret, (HexCaret{999, false}));
    // The notification comes last, behind the write, so that when the effects are carried out in
    // order the new byte is in place before anyone is told.
    EXPECT_EQ(view.effects.back().kind, Effect::kNotifyChange);
    // The low digit of the last byte: the caret stays there.
    input.key = '3';
    ASSERT_TRUE(view.Run(input));
    // The result is 0x53 and not 0xB3 because effects are descriptions: nothing here applies the
    // first write to view.bytes, so the second digit is again combined with 0x5A.
    EXPECT_EQ(view.effects.front().value, 0x53);
    EXPECT_EQ(view.state.caret, (HexCaret{999, false}));

    // Refused: not a digit, Backspace, above 255, read-only, no byte under the caret.
    for (UINT key : {UINT{'g'}, UINT{0x08}, UINT{0x130}}) {
        // Cut to eight bits, 0x130 would be 0x30, the digit '0'. The code has to be checked at
        // full width.
        input.key = key;
        EXPECT_FALSE(view.Run(input)) << key;
        EXPECT_TRUE(view.effects.empty()) << key;
    }
    // A valid digit again, so that the refusals below come from the read-only flag and then from
    // the missing byte, one cause at a time.
    input.key = '1';
    view.readOnly = true;
    EXPECT_FALSE(view.Run(input));
    view.readOnly = false;
    // The geometry still stands for 1000 bytes. It is the context's length, now 0, that leaves the
    // caret on byte 0 without a byte to change.
    view.bytes.clear();
    view.state.caret = {0, true};
    EXPECT_FALSE(view.Run(input));
}

TEST(HexControllerTest, CharacterCodesChangeAByteOnlyWhenTheyAreDigitsOfAWritableControl) {
    struct Case {
        bool bReadOnly;
        UINT nChar;
        bool written;
    };
    const Case cases[] = {
        {false, 'C', true},   {false, '7', true},     {false, 'g', false},  {false, ' ', false},
        {false, 8, false},    {false, 0x141, false},  {false, 0x10041, false},  // not cut to 'A'
        {false, 0xE4, false},  // a letter of the locale, no digit
        {true, 'c', false},   {true, '7', false},
    };
    for (const Case& c : cases) {
        View view;
        view.readOnly = c.bReadOnly;
        view.state.caret = {8, true};
        HexInput input{Kind::kChar};
        input.key = c.nChar;
        EXPECT_EQ(view.Run(input), c.written) << c.nChar;
        // Return value, write and notification have to agree: a refused character must not report
        // a change, and an accepted one must not go unreported.
        EXPECT_EQ(view.Has(Effect::kWriteByte), c.written) << c.nChar;
        EXPECT_EQ(view.Has(Effect::kNotifyChange), c.written) << c.nChar;
    }
}

TEST(HexControllerTest, AClickAnchorsADragSelectsAndADoubleClickTakesOneByte) {
    View view;
    // A complete old selection away from the clicked byte. The click empties its start, which is
    // enough to end it, since a selection needs both ends.
    view.state.selection.start = 60;
    view.state.selection.end = 70;
    const POINT down = view.DigitPoint(40, true);
    ASSERT_TRUE(view.Run(Mouse(Kind::kButtonDown, down)));
    EXPECT_EQ(view.state.caret, (HexCaret{40, true}));
    EXPECT_EQ(view.state.selection.anchor, HexPos{40});
    EXPECT_FALSE(view.state.HasSelection()) << "a click ends the selection";
    EXPECT_EQ(view.state.selection.end, HexPos{70}) << "its end stays until the next one";
    EXPECT_TRUE(view.Has(Effect::kCapture));
    EXPECT_FALSE(view.Has(Effect::kRepaint)) << "the old picture stays until the button is up";

    // Inside the drag rectangle, or without the button, nothing changes.
    view.Run(Mouse(Kind::kMouseMove, {down.x + 1, down.y}, true));
    // The rectangle for a size of 4 reaches from 2 pixels before the point to 1 pixel after it, so
    // a move by 1 pixel does not yet count as dragging.
    EXPECT_FALSE(view.state.HasSelection());
    view.Run(Mouse(Kind::kMouseMove, view.DigitPoint(10, true), false));
    // Byte 10 is far outside the drag rectangle, so here it is the missing button alone that
    // prevents a selection.
    EXPECT_FALSE(view.state.HasSelection());
    view.Run(Mouse(Kind::kMouseMove, view.DigitPoint(10, true), true));
    EXPECT_EQ(view.state.selection.Range(), (HexRange{10, 40}));
    EXPECT_EQ(view.state.caret.byte, 10u);
    // Once the drag has begun the rectangle is replaced by one that contains no point. Otherwise
    // moving back close to byte 40 would stop the selection from following the pointer.
    EXPECT_EQ(view.state.drag.dragDetect.left, kNoDragRect.left);

    view.Run(Mouse(Kind::kButtonUp, view.DigitPoint(10, true)));
    EXPECT_TRUE(view.Has(Effect::kReleaseCapture));
    // The repaint withheld at button down comes now, when the final selection is known.
    EXPECT_TRUE(view.Has(Effect::kRepaint));

    view.Run(Mouse(Kind::kDoubleClick, view.DigitPoint(23, false)));
    EXPECT_EQ(view.state.selection.Range(), (HexRange{23, 23}));
    EXPECT_EQ(view.state.caret, (HexCaret{23, false}));
    EXPECT_EQ(view.state.selection.anchor, HexPos{40}) << "a double click keeps the anchor";
}

TEST(HexControllerTest, DraggingBelowTheViewScrollsOnTimerTicks) {
    View view;
    view.Run(Mouse(Kind::kButtonDown, view.DigitPoint(20, true)));
    const LONG bottom = view.geometry.Layout().rcView.bottom;
    const POINT below{view.DigitPoint(20, true).x, bottom + 10};
    view.Run(Mouse(Kind::kMouseMove, below, true));
    ASSERT_TRUE(view.state.drag.autoScrollActive);
    EXPECT_TRUE(view.Has(Effect::kStartTimer));
    EXPECT_EQ(view.state.drag.autoScrollStep, 1);
    const WORD delay = view.state.drag.autoScrollDelay;
    // Distances from 9 to 13 pixels give a delay of 5, so the steps below come on ticks 6, 12 and
    // 18.
    EXPECT_EQ(delay, AutoScrollDelay(11));

    // A step on every (delay + 1)-th tick, each one row further, the selection following.
    HexInput tick{Kind::kTimer};
    tick.key = kAutoScrollTimer;
    int steps = 0;
    for (int i = 0; i < 3 * (delay + 1); ++i) {
        view.Run(tick);
        // Counted through the effect, so a tick that merely runs the countdown down must not ask
        // for a new scroll position.
        if (view.Has(Effect::kSetVertScrollPos)) ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(view.state.scroll.topRow, 3u);
    ASSERT_TRUE(view.state.selection.Range());
    EXPECT_EQ(view.state.selection.Range()->start, 20u);
    // The start stays on the anchor 20 while the end moves with the caret, which each step puts on
    // the byte now under the resting pointer.
    EXPECT_EQ(view.state.selection.Range()->end, view.state.caret.byte);
    // Another timer's ticks are not the drag's.
    tick.key = kAutoScrollTimer + 1;
    // Another timer's tick must leave the countdown alone as well, or the next scroll step would
    // come too early.
    view.Run(tick);
    EXPECT_TRUE(view.effects.empty());

    view.Run(Mouse(Kind::kButtonUp, below));
    EXPECT_FALSE(view.state.drag.autoScrollActive);
    EXPECT_TRUE(view.Has(Effect::kStopTimer));
}

TEST(HexControllerTest, AutoScrollStepsFasterTheFurtherThePointerIsBeyondTheView) {
    // 16000 bytes, 5 rows in sight.
    View view;
    view.bytes.assign(16000, 0x5A);
    // 1000 rows, so that starting at top row 100 leaves room in both directions and no step is cut
    // short at an end of the data.
    view.geometry = HexGeometry::Compute(MultiLineInput(400, 80, 16000));
    const RECT& v = view.geometry.Layout().rcView;
    struct Case {
        LONG distance;  // beyond the top (negative: beyond the bottom)
        int step;
        WORD delay;
    };
    const Case cases[] = {{10, -1, 5}, {30, -1, 1}, {1, -1, 7}, {3, -1, 7}, {4, -1, 6},
                          {10, +1, 5}, {29, +1, 1}};
    HexInput tick{Kind::kTimer};
    for (const Case& c : cases) {
        // The view is reused, and the previous case left it two rows away. The reset has to come
        // before DigitPoint, which subtracts the top row; byte 1632 is then in row 102, the middle
        // of the five in sight.
        view.state.scroll.topRow = 100;
        const POINT middle = view.DigitPoint(100 * 16 + 32, true);
        view.Run(Mouse(Kind::kButtonDown, middle));
        // The sign of step picks the edge, and the distance is counted outwards from it as a
        // positive number on both sides.
        const POINT beyond{middle.x, c.step < 0 ? v.top - c.distance : v.bottom + c.distance};
        view.Run(Mouse(Kind::kMouseMove, beyond, true));
        ASSERT_TRUE(view.state.drag.autoScrollActive) << c.distance;
        EXPECT_EQ(view.state.drag.autoScrollStep, c.step);
        EXPECT_EQ(view.state.drag.autoScrollDelay, c.delay) << c.distance;
        // A step on every (delay + 1)-th tick; other timers change nothing.
        const int ticksPerStep = c.delay + 1;
        tick.key = 7;
        // If this tick counted, the first step would come one tick early and the check in the loop
        // would fail.
        view.Run(tick);
        tick.key = kAutoScrollTimer;
        for (int i = 1; i <= 2 * ticksPerStep; ++i) {
            view.Run(tick);
            // Integer division gives the steps due after tick i. With a delay of 5 it is 0 up to
            // tick 5, 1 from tick 6 and 2 at tick 12. Checking after each tick catches a step that
            // comes early as well as one that comes late.
            const int steps = i / ticksPerStep;
            ASSERT_EQ(view.state.scroll.topRow, static_cast<HexPos>(100 + c.step * steps))
                << "distance " << c.distance << " tick " << i;
        }
        // The selection follows the byte under the pointer.
        EXPECT_EQ(view.state.selection.anchor, HexPos{100 * 16 + 32});
        // Dragging upwards makes the caret's byte the smaller end, hence the start; dragging
        // downwards makes it the end.
        EXPECT_EQ(c.step < 0 ? view.state.selection.start : view.state.selection.end,
                  view.state.caret.byte);
        // Ends the drag, so the next case starts its own auto-scroll with a new delay instead of
        // inheriting this one.
        view.Run(Mouse(Kind::kButtonUp, beyond));
        EXPECT_FALSE(view.state.drag.autoScrollActive);
    }

    // Beside the view the timer stays as it is; back inside it stops.
    const POINT middle = view.DigitPoint(view.state.scroll.topRow * 16 + 32, true);
    view.Run(Mouse(Kind::kButtonDown, middle));
    view.Run(Mouse(Kind::kMouseMove, POINT{middle.x, v.top - 20}, true));
    view.Run(Mouse(Kind::kMouseMove, POINT{v.left - 3, middle.y}, true));
    // No tick has been sent since the button went down, so the top row is unchanged and the middle
    // point still lies on the same byte for the move back inside.
    EXPECT_TRUE(view.state.drag.autoScrollActive);
    view.Run(Mouse(Kind::kMouseMove, middle, true));
    EXPECT_FALSE(view.state.drag.autoScrollActive);
}

// 100 counting bytes, 16 a row.
View HundredBytes() {
    View view;
    view.bytes.resize(100);
    // Each byte holds its own position, so copied text shows directly which bytes were taken: byte
    // 10 reads "0A". The last row is short, with bytes 96 to 99.
    for (std::size_t i = 0; i < 100; ++i) view.bytes[i] = static_cast<BYTE>(i);
    view.geometry = HexGeometry::Compute(MultiLineInput(400, 80, 100));
    return view;
}

TEST(HexControllerTest, CopyTakesTheSelectedBytesAndTheirTextLaidOutLikeTheRows) {
    struct Case {
        UINT nSelStart, nSelEnd;
        std::string text;
        UINT nFirst, nCount;  // the bytes copied
    };
    // The indent puts the first byte under its own column at three characters a byte: from byte 5
    // that is 15 spaces, and the first line ends at byte 15. With just 17 bytes it is dropped, and
    // the first line takes 16 bytes, 5 to 20.
    const Case cases[] = {
        {10, 10, "0A\n", 10, 1},
        {5, 21, Pairs(5, 20) + "\n" + Pairs(21, 21) + "\n", 5, 17},  // 16 + 1: no indent
        {5, 22, std::string(15, ' ') + Pairs(5, 15) + "\n" + Pairs(16, 22) + "\n", 5, 18},
        {32, 48, Pairs(32, 47) + "\n" + Pairs(48, 48) + "\n", 32, 17},
        {7, 5, "05 06 07\n", 5, 3},  // ends in the wrong order are taken in order
        {90, 99, Pairs(90, 99) + "\n", 90, 10},
    };
    for (const Case& c : cases) {
        View view = HundredBytes();
        // Byte 50 lies outside each range in the table, so a copy that started from the caret
        // would be noticed.
        view.state.caret = {50, false};
        view.state.selection.start = c.nSelStart;
        view.state.selection.end = c.nSelEnd;
        const HexViewState before = view.state;
        ASSERT_TRUE(view.Run(HexInput{Kind::kCopy})) << c.nSelStart;
        ASSERT_EQ(view.effects.size(), 1u) << c.nSelStart;
        const HexEffect& copy = view.effects[0];
        EXPECT_EQ(copy, (HexEffect{Effect::kCopy, c.nFirst, c.nCount})) << c.nSelStart;
        // The effect gives a start and a count, while BuildCopyText takes the last byte
        // inclusively: 5 + 17 - 1 = 21.
        const UINT nLast = static_cast<UINT>(copy.pos + copy.count - 1);
        EXPECT_EQ(BuildCopyText(view.bytes.data(), 100, static_cast<UINT>(copy.pos), nLast,
                                view.geometry.BytesPerRow()),
                  c.text)
            << c.nSelStart << "-" << c.nSelEnd;
        // The caret and the selection stay.
        EXPECT_EQ(view.state, before);
    }

    // Without both ends of a selection nothing is copied.
    for (const bool startOnly : {true, false}) {
        View view = HundredBytes();
        (startOnly ? view.state.selection.start : view.state.selection.end) = 5;
        EXPECT_FALSE(view.Run(HexInput{Kind::kCopy}));
        EXPECT_TRUE(view.effects.empty());
    }
}

TEST(HexControllerTest, PasteOverwritesFromTheSelectionOrCaretAndStopsAtTheEnd) {
    struct Case {
        const char* name;
        bool bReadOnly;
        UINT nSelStart, nSelEnd, nCaret;
        std::vector<BYTE> block;  // empty: the clipboard holds only text
        UINT nWrittenAt, nWritten;
    };
    const std::vector<BYTE> ten = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9};
    // The number written is the least of three: the count in the block's first four bytes, the
    // bytes that follow it, and the room up to the end of the data. In the first case these are
    // 10, 10 and 100 - 96 = 4. The selection's length plays no part; its start merely decides
    // where writing begins. A count of 0xFFFFFFFF must not wrap when it is compared or added to.
    const Case cases[] = {
        {"caret, cut at the end", false, kNone, kNone, 96, BinaryDataBlock(10, ten), 96, 4},
        {"from the selection's start", false, 20, 29, 0, BinaryDataBlock(3, {1, 2, 3}), 20, 3},
        {"longer than the selection", false, 20, 21, 0, BinaryDataBlock(4, {1, 2, 3, 4}), 20, 4},
        {"count beyond the item's bytes", false, kNone, kNone, 40, BinaryDataBlock(1000, {7, 8, 9}), 40, 3},
        {"count 0xFFFFFFFF", false, kNone, kNone, 40, BinaryDataBlock(0xFFFFFFFF, {7, 8}), 40, 2},
        {"count below the item's bytes", false, kNone, kNone, 40, BinaryDataBlock(1, {7, 8, 9}), 40, 1},
        {"count 0", false, 20, 29, 3, BinaryDataBlock(0, {7, 8, 9}), 0, 0},
        {"too short for a count", false, kNone, kNone, 3, {1, 2}, 0, 0},
        {"only text", false, kNone, kNone, 3, {}, 0, 0},
        {"read-only", true, kNone, kNone, 3, BinaryDataBlock(2, {7, 8}), 0, 0},
    };
    for (const Case& c : cases) {
        View view = HundredBytes();
        view.readOnly = c.bReadOnly;
        view.state.caret = {c.nCaret, true};
        // The table writes a missing end as kNone, the state as an empty optional. Storing kNone
        // directly would make it look like a real position.
        view.state.selection.start = FromEdgePosition(c.nSelStart);
        view.state.selection.end = FromEdgePosition(c.nSelEnd);
        HexInput paste{Kind::kPaste};
        // A null block stands for a clipboard without binary data. Otherwise the pointer goes to
        // the table's own vector, which outlives the effects that refer to it.
        paste.pasteBlock = c.block.empty() ? nullptr : &c.block;
        view.Run(paste);

        // Points into view.effects, so it is valid until the next Run clears them.
        const HexEffect* write = nullptr;
        for (const HexEffect& effect : view.effects) {
            if (effect.kind == Effect::kWriteBytes) write = &effect;
        }
        EXPECT_EQ(view.Has(Effect::kNotifyChange), c.nWritten > 0) << c.name;
        if (c.nWritten > 0) {
            ASSERT_NE(write, nullptr) << c.name;
            EXPECT_EQ(write->pos, c.nWrittenAt) << c.name;
            // Stops the case on a wrong count before the vector below reads that many bytes from
            // source.
            ASSERT_EQ(write->count, c.nWritten) << c.name;
            EXPECT_EQ(std::vector<BYTE>(write->source, write->source + write->count),
                      std::vector<BYTE>(c.block.begin() + 4, c.block.begin() + 4 + c.nWritten))
                << c.name;
            const HexPos nLast = c.nWrittenAt + c.nWritten - 1;
            // The pasted bytes become the selection whatever was selected before: four bytes
            // pasted over 20-21 leave 20-23 selected, with the caret on the low digit of 23.
            EXPECT_EQ(view.state.selection.Range(), (HexRange{c.nWrittenAt, nLast})) << c.name;
            EXPECT_EQ(view.state.caret, (HexCaret{nLast, false})) << c.name;
        } else {
            // Nothing written: caret and selection as they were.
            EXPECT_EQ(write, nullptr) << c.name;
            EXPECT_EQ(ToEdgePosition(view.state.selection.start), c.nSelStart) << c.name;
            EXPECT_EQ(ToEdgePosition(view.state.selection.end), c.nSelEnd) << c.name;
            EXPECT_EQ(view.state.caret, (HexCaret{c.nCaret, true})) << c.name;
        }
    }
}

TEST(HexControllerTest, EditCommandsAndTheirShortcuts) {
    View view;
    HexInput shortcut{Kind::kShortcut};
    shortcut.control = true;
    // The shortcuts only ask for a command. The work is done when the matching kSelectAll, kCopy
    // or kPaste input arrives, as further down in this test.
    const std::pair<UINT, Effect> shortcuts[] = {{'A', Effect::kSelectAll},
                                                 {'C', Effect::kCopyCommand},
                                                 {'V', Effect::kPasteCommand}};
    for (const auto& [key, effect] : shortcuts) {
        shortcut.key = key;
        EXPECT_TRUE(view.Run(shortcut));
        ASSERT_EQ(view.effects.size(), 1u);
        EXPECT_EQ(view.effects[0].kind, effect);
    }
    shortcut.key = 'X';
    EXPECT_FALSE(view.Run(shortcut));
    shortcut.key = 'A';
    // Without Control the key has to be left over, because 'A' is also a hex digit to be typed.
    shortcut.control = false;
    EXPECT_FALSE(view.Run(shortcut));

    EXPECT_FALSE(view.Run(HexInput{Kind::kCopy})) << "nothing to copy without a selection";
    // Ends in the wrong order, as a caller may set them. The copy starts at the smaller one and
    // counts both: 998 - 990 + 1 = 9.
    view.state.selection.start = 998;
    view.state.selection.end = 990;
    ASSERT_TRUE(view.Run(HexInput{Kind::kCopy}));
    EXPECT_EQ(view.effects[0], (HexEffect{Effect::kCopy, 990, 9}));

    EXPECT_TRUE(view.Run(HexInput{Kind::kSelectAll}));
    EXPECT_EQ(view.state.selection.Range(), (HexRange{0, 999}));

    // A paste from the selection's start, cut to the data's end.
    const std::vector<BYTE> block{5, 0, 0, 0, 1, 2, 3, 4, 5};
    HexInput paste{Kind::kPaste};
    paste.pasteBlock = &block;
    view.state.selection.start = 997;
    view.state.selection.end = 997;
    ASSERT_TRUE(view.Run(paste));
    EXPECT_EQ(view.effects[0].kind, Effect::kWriteBytes);
    EXPECT_EQ(view.effects[0].pos, 997u);
    EXPECT_EQ(view.effects[0].count, 3u);
    // The source points into the caller's block, past its four count bytes; nothing is copied. The
    // block therefore has to live until the effect has been carried out.
    EXPECT_EQ(view.effects[0].source, block.data() + 4);
    EXPECT_EQ(view.state.selection.Range(), (HexRange{997, 999}));
    EXPECT_EQ(view.state.caret, (HexCaret{999, false}));
    EXPECT_EQ(view.effects.back().kind, Effect::kNotifyChange);

    // Three bytes cannot hold the four-byte count, so the paste is refused before a length is read
    // from them.
    const std::vector<BYTE> shortBlock{5, 0, 0};
    paste.pasteBlock = &shortBlock;
    EXPECT_FALSE(view.Run(paste));
    // The good block is put back so that the next refusal is due to the read-only flag alone.
    paste.pasteBlock = &block;
    view.readOnly = true;
    EXPECT_FALSE(view.Run(paste));
    EXPECT_TRUE(view.effects.empty());
}

TEST(HexControllerTest, ARightClickOutsideTheSelectionEndsIt) {
    View view;
    view.state.selection.start = 10;
    view.state.selection.end = 20;
    view.state.caret = {15, false};
    // Byte 12 is inside the selection but is not the caret's byte, so a caret that followed the
    // click would be seen to move from 15.
    HexInput menu = Mouse(Kind::kContextMenu, view.DigitPoint(12, false));
    view.Run(menu);
    EXPECT_EQ(view.state.caret, (HexCaret{15, false})) << "inside: caret and selection stay";
    EXPECT_TRUE(view.state.HasSelection());
    menu.fromKeyboard = true;
    view.Run(menu);
    EXPECT_TRUE(view.state.HasSelection());
    menu = Mouse(Kind::kContextMenu, view.DigitPoint(30, false));
    view.Run(menu);
    EXPECT_FALSE(view.state.HasSelection());
    // The click was on the low digit, yet the caret goes to the high one: a right click outside
    // the selection picks a byte, not a digit.
    EXPECT_EQ(view.state.caret, (HexCaret{30, true}));
}

}  // namespace

// End and Home keep their fixed jumps, which take 64 presses to cross 8 GiB; Ctrl+End and
// Ctrl+Home go to the last byte and byte 0 of data of any length (with Shift, selecting).
TEST(HexControllerTest, CtrlEndAndCtrlHomeReachTheEndsOfDataBeyondFourGiB) {
    // The shift is done in HexPos because 8 << 30 does not fit an int. The result is 2^33, so
    // positions in this test need more than 32 bits.
    const HexPos length = HexPos{8} << 30;  // 8 GiB
    struct Case {
        UINT key;
        bool control;
        bool shift;
        HexCaret from;
        HexCaret to;
        std::optional<HexRange> range;
    };
    // End from byte 0 lands on 2^27 - 1 and Home goes back 2^27 bytes; 2^33 / 2^27 gives the 64
    // presses. The cases starting at 0x100000000 would fail if a position were cut to 32 bits,
    // since that leaves 0.
    const Case cases[] = {
        {kKeyEnd, false, false, {0, true}, {134217727, false}, std::nullopt},
        {kKeyEnd, true, false, {0, true}, {length - 1, false}, std::nullopt},
        {kKeyHome, false, false, {length - 1, false}, {length - 1 - 134217728, true}, std::nullopt},
        {kKeyHome, true, false, {length - 1, false}, {0, true}, std::nullopt},
        {kKeyEnd, true, true, {0x100000000, true}, {length - 1, false}, HexRange{0x100000000, length - 1}},
        {kKeyHome, true, true, {0x100000000, true}, {0, true}, HexRange{0, 0x100000000}},
        {kKeyDown, true, false, {0x100000000, true}, {0x100000010, true}, std::nullopt},  // Ctrl alone changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << (c.control ? " ctrl" : "") << (c.shift ? " shift" : ""));
        View view;
        view.geometry = HexGeometry::Compute(MultiLineInput(400, 80, length));
        // Made by hand instead of through View::Context, which would report the 1000 bytes of the
        // vector as the length. Allocating 8 GiB is not needed, as a key move works from the
        // length and the geometry.
        HexViewContext context{view.geometry, nullptr, length, true, true, POINT{4, 4}};
        HexMemorySource unused(nullptr, 0);
        context.source = &unused;  // the bytes are not read by key moves
        view.state.caret = c.from;
        HexInput input = Key(c.key, c.shift);
        input.control = c.control;
        HexEffects effects;
        EXPECT_TRUE(HexInputChain().Handle(input, context, view.state, effects));
        EXPECT_EQ(view.state.caret, c.to);
        EXPECT_EQ(view.state.selection.Range(), c.range);
        // The caret's row is in sight: between the top row and the last full row.
        const HexPos row = c.to.byte / 16;
        EXPECT_LE(view.state.scroll.topRow, row);
        // Five full rows are in sight, so the last of them is topRow + 4. The view starts at row 0
        // even where the caret starts far below, so the move itself has to bring the new row into
        // sight.
        EXPECT_LT(row, view.state.scroll.topRow + 5);
    }
}
