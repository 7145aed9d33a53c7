// The hex view's keyboard in a real dialog, with keys typed through the display server: the
// caret keys and their fixed amounts, Shift selection from the anchor, Tab to the dialog's other
// controls, typed digits in writable and read-only controls, and the Ctrl shortcuts.
#include "EditingSupport.h"

namespace {

using namespace hexviewtest;
using hexview::kNone;
using UiTesting::PressKey;
using UiTesting::Pump;
using UiTesting::PumpUntil;

// 1000 counting bytes at 16 a row in a view of about ten rows, with the focus.
void ShowThousandBytes(TestHexEdit& view, std::vector<BYTE>& bytes) {
    ASSERT_NO_FATAL_FAILURE(ShowCountingBytes(view, bytes, 1000, 150));
    ASSERT_GT(LayoutOf(view).nVisibleRows, 2u);
}

struct Caret {
    UINT nPos;
    bool bHighNibble;
};

TEST(HexViewKeyboard, CaretKeysMoveByTheirAmountsClampedToTheData) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        const UINT page = (LayoutOf(view).nVisibleRows - 1) * 16;
        struct Case {
            Caret from;
            UINT key;
            Caret to;
        };
        const Case cases[] = {
            {{5, true}, VK_RIGHT, {5, false}},
            {{5, false}, VK_RIGHT, {6, true}},
            {{6, true}, VK_LEFT, {5, false}},
            {{5, false}, VK_LEFT, {5, true}},
            {{0, true}, VK_LEFT, {0, true}},        // nothing before byte 0
            {{999, false}, VK_RIGHT, {999, false}},  // nothing after the last byte
            {{4, true}, VK_DOWN, {20, true}},
            {{20, false}, VK_UP, {4, false}},
            {{990, true}, VK_DOWN, {999, false}},  // the last row ends before this column
            {{3, false}, VK_UP, {0, true}},        // the first row: byte 0, high digit
            {{0, false}, VK_NEXT, {page, false}},
            {{500, true}, VK_PRIOR, {500 - page, true}},
            {{995, true}, VK_NEXT, {999, false}},
            {{2, false}, VK_PRIOR, {0, true}},
            {{0, true}, VK_END, {999, false}},
            {{999, false}, VK_HOME, {0, true}},
            {{500, false}, VK_HOME, {0, true}},
            // Keys that do nothing in the control.
            {{7, false}, VK_RETURN, {7, false}},
            {{7, false}, VK_DELETE, {7, false}},
            {{7, false}, VK_INSERT, {7, false}},
            {{7, false}, VK_BACK, {7, false}},
        };
        for (const Case& c : cases) {
            PutCaret(view, c.from.nPos, c.from.bHighNibble);
            PressKey(c.key);
            EXPECT_EQ(CaretByte(view), c.to.nPos) << "key " << c.key << " from " << c.from.nPos;
            EXPECT_EQ(CaretHigh(view), c.to.bHighNibble)
                << "key " << c.key << " from " << c.from.nPos;
            EXPECT_FALSE(view.HasSelection()) << "key " << c.key;
        }
        EXPECT_EQ(bytes, Counting(1000)) << "no key changed a byte";
        EXPECT_EQ(ChangeCount(dialog), 0);
        EXPECT_EQ(CWnd::GetFocus(), &view) << "Enter stayed with the control";
    });
}

TEST(HexViewKeyboard, ShiftSelectsFromTheAnchorAndAPlainMoveEndsTheSelection) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        PutCaret(view, 10, true);
        ASSERT_EQ(SelAnchor(view), kNone);

        struct Step {
            UINT key;
            bool shift;
            Caret caret;
            UINT nSelStart, nSelEnd, nAnchor;
        };
        const Step steps[] = {
            {VK_RIGHT, true, {10, false}, 10, 10, 10},  // byte 10 alone
            {VK_RIGHT, true, {11, true}, 10, 11, 10},
            {VK_LEFT, true, {10, false}, 10, 10, 10},
            {VK_LEFT, true, {10, true}, 10, 10, 10},
            {VK_LEFT, true, {9, false}, 9, 10, 10},  // before the anchor: the ends swap
            {VK_DOWN, true, {25, false}, 10, 25, 10},
            {VK_HOME, true, {0, true}, 0, 10, 10},
            {VK_RIGHT, false, {0, false}, kNone, kNone, kNone},  // a plain key ends it
        };
        for (const Step& step : steps) {
            PressKey(step.key, false, step.shift);
            EXPECT_EQ(CaretByte(view), step.caret.nPos) << "key " << step.key;
            EXPECT_EQ(CaretHigh(view), step.caret.bHighNibble) << "key " << step.key;
            EXPECT_EQ(SelStart(view), step.nSelStart) << "key " << step.key;
            EXPECT_EQ(SelEnd(view), step.nSelEnd) << "key " << step.key;
            EXPECT_EQ(SelAnchor(view), step.nAnchor) << "key " << step.key;
        }

        // Shift alone sets the anchor at the caret; the next Shift move selects from there.
        PutCaret(view, 40, true);
        PressKey(VK_SHIFT);
        EXPECT_EQ(SelAnchor(view), 40u);
        EXPECT_FALSE(view.HasSelection());
    });
}

TEST(HexViewKeyboard, TabAndShiftTabMoveTheFocusInTheDialogsOrder) {
    HexViewDialog dialog(true);  // the view, OK, then a second control
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        PutCaret(view, 3, true);
        PressKey(VK_TAB);
        EXPECT_TRUE(PumpUntil([&]() { return CWnd::GetFocus() == dialog.GetDlgItem(IDOK); }));
        Focus(view);
        PressKey(VK_TAB, false, true);
        EXPECT_TRUE(PumpUntil(
            [&]() { return CWnd::GetFocus() == dialog.GetDlgItem(kSelfCreatingId); }))
            << "Shift+Tab wraps round to the last control";
        EXPECT_EQ(CaretByte(view), 3u);

        // Esc still ends the dialog, though the control asks for every key.
        Focus(view);
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(PumpUntil([&]() { return !UiTesting::IsRunning(dialog); }, 2000));
    });
}

TEST(HexViewKeyboard, TypedDigitsOverwriteInPlaceAndNotifyTheParent) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        bytes[3] = 0x12;
        PutCaret(view, 3, true);

        UiTesting::TypeText("f");
        EXPECT_EQ(bytes[3], 0xF2) << "written into the caller's buffer";
        EXPECT_EQ(CaretByte(view), 3u);
        EXPECT_FALSE(CaretHigh(view));
        EXPECT_EQ(ChangeCount(dialog), 1);
        UiTesting::TypeText("0");
        EXPECT_EQ(bytes[3], 0xF0);
        EXPECT_EQ(CaretByte(view), 4u);
        EXPECT_TRUE(CaretHigh(view));
        EXPECT_EQ(ChangeCount(dialog), 2);

        // Refused characters: nothing changes, nothing is sent.
        UiTesting::TypeText("g ");
        PressKey(VK_BACK);
        EXPECT_EQ(bytes[4], 4);
        EXPECT_EQ(CaretByte(view), 4u);
        EXPECT_EQ(ChangeCount(dialog), 2);

        // A capital letter comes with Shift held: it selects from the anchor like a move.
        UiTesting::TypeText("B");
        EXPECT_EQ(bytes[4], 0xB4);
        EXPECT_EQ(SelStart(view), 4u);
        EXPECT_EQ(SelEnd(view), 4u);

        // The last byte's low digit keeps the caret.
        PutCaret(view, 999, false);
        UiTesting::TypeText("a");
        EXPECT_EQ(bytes[999], (999 & 0xF0) | 0x0A);
        EXPECT_EQ(CaretByte(view), 999u);
        EXPECT_FALSE(CaretHigh(view));
    });
}

TEST(HexViewKeyboard, CharacterMessagesAnswerWhetherTheyChangedAByte) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        struct Case {
            bool bReadOnly;
            WPARAM nChar;
            LRESULT result;
        };
        const Case cases[] = {
            {false, 'C', 0},   {false, '7', 0},     {false, 'g', 1},  {false, ' ', 1},
            {false, 8, 1},     {false, 0x141, 1},   {false, 0x10041, 1},  // not cut to 'A'
            {false, 0xE4, 1},  // a letter of the locale, no digit
            {true, 'c', 1},    {true, '7', 1},
        };
        for (const Case& c : cases) {
            view.SetReadOnly(c.bReadOnly, false);
            PutCaret(view, 8, true);
            const int before = ChangeCount(dialog);
            const BYTE old = bytes[8];
            EXPECT_EQ(view.SendMessage(WM_CHAR, c.nChar, 0), c.result) << c.nChar;
            EXPECT_EQ(bytes[8] != old, c.result == 0) << c.nChar;
            EXPECT_EQ(ChangeCount(dialog) - before, c.result == 0 ? 1 : 0) << c.nChar;
        }
    });
}

TEST(HexViewKeyboard, AReadOnlyControlMovesAndSelectsButTakesNoDigits) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        view.SetReadOnly(true, false);
        PutCaret(view, 0, true);
        PressKey(VK_NEXT);
        PressKey(VK_RIGHT, false, true);
        const UINT page = (LayoutOf(view).nVisibleRows - 1) * 16;
        EXPECT_EQ(CaretByte(view), page);
        EXPECT_EQ(SelStart(view), page);
        EXPECT_EQ(SelEnd(view), page);
        UiTesting::TypeText("12ab");
        EXPECT_EQ(bytes, Counting(1000));
        EXPECT_EQ(ChangeCount(dialog), 0);
    });
}

TEST(HexViewKeyboard, WithoutBytesKeysAndDigitsDoNothing) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        PlaceView(view, 600, 150);
        BYTE none[1] = {0x55};
        view.AttachData(none, 0, true);  // a buffer of length 0 is no data
        Focus(view);
        PressKey(VK_END, false, true);
        PressKey(VK_RIGHT);
        UiTesting::TypeText("7");
        PressKey('A', false, false, true);
        EXPECT_EQ(CaretByte(view), 0u);
        EXPECT_FALSE(view.HasSelection());
        EXPECT_EQ(SelAnchor(view), kNone);
        EXPECT_EQ(none[0], 0x55);
        EXPECT_EQ(ChangeCount(dialog), 0);
    });
}

TEST(HexViewKeyboard, CtrlShortcutsRunTheEditCommandsWhateverShiftAndAlt) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RecordingClipboard clipboard;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        PutCaret(view, 7, true);

        PressKey('A', false, true, true);  // Ctrl+Shift+A
        EXPECT_EQ(SelStart(view), 0u);
        EXPECT_EQ(SelEnd(view), 999u);
        EXPECT_EQ(CaretByte(view), 7u) << "select all leaves the caret";

        view.SetSelection(2, 4, false, true);
        PressKey('C', true, false, true);  // Ctrl+Alt+C
        ASSERT_EQ(clipboard.setCalls, 1);
        EXPECT_EQ(clipboard.Text(), "02 03 04\n");

        clipboard.items = {{view.GetClipboardFormat(), BinaryDataBlock(2, {0xAA, 0xBB})}};
        PutCaret(view, 100, true);
        PressKey('V', false, false, true);
        EXPECT_EQ(bytes[100], 0xAA);
        EXPECT_EQ(bytes[101], 0xBB);
        EXPECT_EQ(ChangeCount(dialog), 1);
        // The shortcut letters never arrive as typed characters.
        EXPECT_EQ(bytes[102], 102);
        EXPECT_EQ(CaretByte(view), 101u);
    });
}

}  // namespace
