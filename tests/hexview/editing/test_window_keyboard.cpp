// The hex view's keyboard in a real dialog, with keys typed through the display server: the
// caret keys reaching the control, the keyboard's Shift selecting from the anchor, Tab to the
// dialog's other controls, typed digits in writable and read-only controls, and the Ctrl
// shortcuts.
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

// Where each caret key takes the caret, and how Shift selects from the anchor, is checked
// without a window (HexControllerTest.CaretKeysMoveByTheirAmountsClampedToTheData and
// HexControllerTest.ShiftSelectsFromTheAnchorAndAPlainMoveEndsTheSelection). Here the keys come
// through the display server: they reach the control, change no byte, and Enter stays with it.
TEST(HexViewKeyboard, CaretKeysReachTheControlAndChangeNoByte) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        const UINT page = (LayoutOf(view).nVisibleRows - 1) * 16;
        struct Case {
            UINT key;
            UINT to;  // the caret's byte from byte 500, high digit
        };
        const Case cases[] = {
            {VK_RIGHT, 500}, {VK_LEFT, 499},  {VK_DOWN, 516},   {VK_UP, 484},
            {VK_NEXT, 500 + page}, {VK_PRIOR, 500 - page}, {VK_END, 999}, {VK_HOME, 0},
            {VK_RETURN, 500}, {VK_DELETE, 500}, {VK_INSERT, 500}, {VK_BACK, 500},
        };
        for (const Case& c : cases) {
            PutCaret(view, 500, true);
            PressKey(c.key);
            EXPECT_EQ(CaretByte(view), c.to) << "key " << c.key;
            EXPECT_FALSE(view.HasSelection()) << "key " << c.key;
        }
        EXPECT_EQ(bytes, Counting(1000)) << "no key changed a byte";
        EXPECT_EQ(ChangeCount(dialog), 0);
        EXPECT_EQ(CWnd::GetFocus(), &view) << "Enter stayed with the control";
    });
}

TEST(HexViewKeyboard, TheShiftKeyOfTheKeyboardSelectsAndAPlainMoveEndsTheSelection) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowThousandBytes(view, bytes);
        PutCaret(view, 10, true);
        ASSERT_EQ(SelAnchor(view), kNone);

        PressKey(VK_RIGHT, false, true);
        EXPECT_EQ(SelStart(view), 10u);
        EXPECT_EQ(SelEnd(view), 10u);
        EXPECT_EQ(SelAnchor(view), 10u);
        PressKey(VK_DOWN, false, true);
        EXPECT_EQ(SelStart(view), 10u);
        EXPECT_EQ(SelEnd(view), 26u);
        PressKey(VK_RIGHT);
        EXPECT_FALSE(view.HasSelection());
        EXPECT_EQ(SelAnchor(view), kNone);

        // Shift alone sets the anchor at the caret.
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

// Which character codes change a byte is checked without a window
// (HexControllerTest.CharacterCodesChangeAByteOnlyWhenTheyAreDigitsOfAWritableControl); here
// WM_CHAR's answer, the byte and the parent's notification.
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
            {false, 'C', 0}, {false, 'g', 1}, {false, 0x10041, 1}, {true, '7', 1},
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
