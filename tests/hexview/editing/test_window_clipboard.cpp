// The hex view's edit commands, clipboard and context menu in a real dialog: the items a copy
// offers, Ctrl+V writing a block into the data, the menu's enabled and grayed items and where it
// opens, and the desktop's own clipboard, shared with another program (xclip).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "EditingSupport.h"
#include "HexClipboardOffer.h"

namespace {

using namespace hexviewtest;
using hexcases::Pairs;
using hexview::kNone;
using UiTesting::PressKey;
using UiTesting::PumpUntil;

// 100 counting bytes at 16 a row, with the focus.
void ShowHundredBytes(TestHexEdit& view, std::vector<BYTE>& bytes) { ShowCountingBytes(view, bytes, 100, 200); }

// Which bytes a copy takes, their text, and that caret and selection stay are checked without a
// window (HexControllerTest.CopyTakesTheSelectedBytesAndTheirTextLaidOutLikeTheRows); here the
// items the control offers.
TEST(HexViewClipboard, CopyOffersTheBytesAsABlockFirstAndTheirTextLaidOutLikeTheRows) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RecordingClipboard clipboard;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowHundredBytes(view, bytes);
        struct Case {
            UINT nSelStart, nSelEnd;
            std::string text;
            UINT nFirst, nCount;  // the bytes of the "BinaryData" block
        };
        const Case cases[] = {
            {5, 22, std::string(15, ' ') + Pairs(5, 15) + "\n" + Pairs(16, 22) + "\n", 5, 18},
            {7, 5, "05 06 07\n", 5, 3},  // ends in the wrong order are taken in order
        };
        for (const Case& c : cases) {
            PutCaret(view, 50, false);
            view.SetSelection(c.nSelStart, c.nSelEnd, false, true);
            const int before = clipboard.setCalls;
            view.SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
            ASSERT_EQ(clipboard.setCalls, before + 1) << c.nSelStart;
            EXPECT_EQ(clipboard.Text(), c.text) << c.nSelStart << "-" << c.nSelEnd;
            const ClipboardItem* block = clipboard.Find(view.GetClipboardFormat());
            ASSERT_NE(block, nullptr);
            std::vector<BYTE> expected(bytes.begin() + c.nFirst, bytes.begin() + c.nFirst + c.nCount);
            EXPECT_EQ(block->data, BinaryDataBlock(c.nCount, expected)) << c.nSelStart;
            EXPECT_EQ(clipboard.items.front().format, view.GetClipboardFormat()) << "offered first";
        }

        // Without both ends of a selection nothing is copied.
        const int before = clipboard.setCalls;
        view.SetSelection(5, kNone, false, false);
        ASSERT_EQ(SelStart(view), 5u);
        view.OnEditCopy();
        view.SetSelection(kNone, 5, false, false);
        ASSERT_EQ(SelEnd(view), 5u);
        view.OnEditCopy();
        EXPECT_EQ(clipboard.setCalls, before);
    });
}

// The offer makes its forms when asked, whole or a stretch at a time: every stretch is the same
// stretch of the whole form, which is the count and the bytes, and the text with its zero byte.
TEST(HexViewClipboard, TheOfferMakesEveryStretchOfBothFormsFromTheOneBlock) {
    const UINT binary = RegisterClipboardFormat("BinaryData");
    const std::vector<BYTE> bytes = Counting(20);
    std::unique_ptr<BYTE[]> block(new BYTE[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    const hexview::HexClipboardOffer offer(binary, std::move(block), bytes.size(), 5, 16);
    EXPECT_EQ(offer.Formats(), (std::vector<UINT>{binary, CF_TEXT}));
    const std::string text = std::string(15, ' ') + Pairs(0, 10) + "\n" + Pairs(11, 19) + "\n";
    const std::vector<std::pair<UINT, std::vector<BYTE>>> forms = {
        {binary, BinaryDataBlock(20, bytes)},
        {CF_TEXT, std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1)},
    };
    for (const auto& form : forms) {
        const std::vector<BYTE>& whole = form.second;
        ASSERT_EQ(offer.Size(form.first), whole.size()) << form.first;
        for (std::size_t offset = 0; offset <= whole.size(); ++offset) {
            for (std::size_t count = 0; offset + count <= whole.size(); ++count) {
                std::vector<BYTE> stretch(count + 1, 0xA5);
                offer.Write(form.first, offset, count, stretch.data());
                std::vector<BYTE> expected(whole.begin() + offset, whole.begin() + offset + count);
                expected.push_back(0xA5);
                ASSERT_EQ(stretch, expected) << form.first << " at " << offset << " for " << count;
            }
        }
    }
    EXPECT_EQ(offer.Size(RegisterClipboardFormat("Other")), 0u);
}

// Where a paste writes, how many bytes, and where it leaves caret and selection are checked
// without a window (HexControllerTest.PasteOverwritesFromTheSelectionOrCaretAndStopsAtTheEnd);
// here Ctrl+V with the clipboard's items, the read-only setting, and the bytes written.
TEST(HexViewClipboard, CtrlVWritesTheClipboardsBlockIntoTheData) {
    struct Case {
        const char* name;
        bool bReadOnly;
        UINT nSelStart, nSelEnd, nCaret;
        std::vector<BYTE> block;  // empty: the clipboard holds only text
        UINT nWrittenAt, nWritten;
    };
    const std::vector<BYTE> ten = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9};
    const Case cases[] = {
        {"caret, cut at the end", false, kNone, kNone, 96, BinaryDataBlock(10, ten), 96, 4},
        {"from the selection's start", false, 20, 29, 0, BinaryDataBlock(3, {1, 2, 3}), 20, 3},
        {"only text", false, kNone, kNone, 3, {}, 0, 0},
        {"read-only", true, kNone, kNone, 3, BinaryDataBlock(2, {7, 8}), 0, 0},
    };
    for (const Case& c : cases) {
        HexViewDialog dialog;
        std::vector<BYTE> bytes;
        RecordingClipboard clipboard;
        RunInDialog(dialog, [&]() {
            TestHexEdit& view = dialog.view;
            ShowHundredBytes(view, bytes);
            view.SetReadOnly(c.bReadOnly, false);
            PutCaret(view, c.nCaret, true);
            view.SetSelection(c.nSelStart, c.nSelEnd, false, true);
            clipboard.items = {{CF_TEXT, {'7', '7', '\n', 0}}};
            if (!c.block.empty()) clipboard.items.push_back({view.GetClipboardFormat(), c.block});

            PressKey('V', false, false, true);

            std::vector<BYTE> expected = Counting(100);
            for (UINT i = 0; i < c.nWritten; ++i) expected[c.nWrittenAt + i] = c.block[4 + i];
            EXPECT_EQ(bytes, expected) << c.name;
            EXPECT_EQ(ChangeCount(dialog), c.nWritten > 0 ? 1 : 0) << c.name;
            if (c.nWritten > 0) {
                const UINT nLast = c.nWrittenAt + c.nWritten - 1;
                EXPECT_EQ(SelStart(view), c.nWrittenAt) << c.name;
                EXPECT_EQ(SelEnd(view), nLast) << c.name;
                EXPECT_EQ(CaretByte(view), nLast) << c.name;
                EXPECT_FALSE(CaretHigh(view)) << c.name;
            } else {
                // Nothing written: caret and selection as they were.
                EXPECT_EQ(SelStart(view), c.nSelStart) << c.name;
                EXPECT_EQ(SelEnd(view), c.nSelEnd) << c.name;
                EXPECT_EQ(CaretByte(view), c.nCaret) << c.name;
            }
        });
    }
}

TEST(HexViewClipboard, MenuGraysWhatCannotBeDoneAndItsChoiceRunsTheCommand) {
    struct Case {
        bool bSelection, bBinaryData, bReadOnly;
        bool bCopy, bPaste;
    };
    const Case cases[] = {
        {false, false, false, false, false}, {true, false, false, true, false},
        {false, true, false, false, true},   {true, true, false, true, true},
        {true, true, true, true, false},  // read-only: no paste even with an item
    };
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RecordingClipboard clipboard;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowHundredBytes(view, bytes);
        for (const Case& c : cases) {
            RecordingPopupMenus menus;
            view.SetReadOnly(c.bReadOnly, false);
            view.SetSelection(c.bSelection ? 2 : kNone, c.bSelection ? 4 : kNone, false, true);
            clipboard.items = {{CF_TEXT, {'x', 0}}};
            if (c.bBinaryData) {
                clipboard.items.push_back({view.GetClipboardFormat(), BinaryDataBlock(1, {9})});
            }
            view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.m_hWnd),
                             MAKELPARAM(0xFFFF, 0xFFFF));
            ASSERT_EQ(menus.shown, 1);
            ASSERT_EQ(menus.items.size(), 2u);
            EXPECT_EQ(menus.items[0].text, "Copy");
            EXPECT_EQ(menus.items[1].text, "Paste");
            EXPECT_EQ(MenuItemEnabled(menus, ID_EDIT_COPY), c.bCopy);
            EXPECT_EQ(MenuItemEnabled(menus, ID_EDIT_PASTE), c.bPaste);
            EXPECT_EQ(menus.owner, &view);
        }

        // The chosen item reaches the control as its command.
        view.SetReadOnly(false, false);
        view.SetSelection(2, 4, false, true);
        RecordingPopupMenus copying(ID_EDIT_COPY);
        const int before = clipboard.setCalls;
        view.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(0xFFFF, 0xFFFF));
        EXPECT_TRUE(PumpUntil([&]() { return clipboard.setCalls == before + 1; }));
        EXPECT_EQ(clipboard.Text(), "02 03 04\n");
    });
}

TEST(HexViewClipboard, RightClickAndKeyboardPlaceTheMenuAndTheCaret) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RecordingClipboard clipboard;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowHundredBytes(view, bytes);

        // Inside the selection: nothing changes before the menu opens.
        PutCaret(view, 40, false);
        view.SetSelection(20, 40, false, true);
        {
            RecordingPopupMenus menus;
            UiTesting::ClickAt(&view, DigitPoint(view, 30, false), true);
            ASSERT_TRUE(PumpUntil([&]() { return menus.shown == 1; }));
            EXPECT_EQ(SelStart(view), 20u);
            EXPECT_EQ(SelEnd(view), 40u);
            EXPECT_EQ(CaretByte(view), 40u);
            EXPECT_TRUE(MenuItemEnabled(menus, ID_EDIT_COPY));
        }
        // Outside it: the selection ends, the caret goes to the clicked byte's high digit.
        {
            RecordingPopupMenus menus;
            UiTesting::ClickAt(&view, DigitPoint(view, 50, false), true);
            ASSERT_TRUE(PumpUntil([&]() { return menus.shown == 1; }));
            EXPECT_FALSE(view.HasSelection());
            EXPECT_EQ(CaretByte(view), 50u);
            EXPECT_TRUE(CaretHigh(view));
            EXPECT_FALSE(MenuItemEnabled(menus, ID_EDIT_COPY));
            POINT client = menus.point;
            view.ScreenToClient(&client);
            const POINT clicked = DigitPoint(view, 50, false);
            EXPECT_NEAR(client.x, clicked.x, 1);
            EXPECT_NEAR(client.y, clicked.y, 1);
        }
        // Shift+F10 and the menu key: at client point (5, 5), caret and selection stay.
        PutCaret(view, 65, false);
        view.SetSelection(60, 70, false, true);
        Focus(view);
        for (const bool menuKey : {false, true}) {
            RecordingPopupMenus menus;
            if (menuKey) {
                PressKey(VK_APPS);
            } else {
                PressKey(VK_F10, false, true);
            }
            ASSERT_TRUE(PumpUntil([&]() { return menus.shown == 1; }))
                << (menuKey ? "menu key" : "Shift+F10");
            POINT expected{5, 5};
            view.ClientToScreen(&expected);
            EXPECT_EQ(menus.point.x, expected.x);
            EXPECT_EQ(menus.point.y, expected.y);
            EXPECT_EQ(SelStart(view), 60u);
            EXPECT_EQ(SelEnd(view), 70u);
            EXPECT_EQ(CaretByte(view), 65u);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// The desktop's clipboard

std::string ScratchFile(const std::string& name) {
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "/tmp") + "/" + name + "-" +
           std::to_string(getpid());
}

void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool ReadFile(const std::string& path, std::vector<BYTE>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// An offer that notes when its forms are made and when it is destroyed.
class WatchedOffer : public ClipboardOffer {
public:
    struct Record {
        int writes = 0;
        bool destroyed = false;
    };
    WatchedOffer(Record& record, std::string text) : m_record(record), m_text(std::move(text)) {}
    ~WatchedOffer() override { m_record.destroyed = true; }
    std::vector<UINT> Formats() const override { return {CF_TEXT}; }
    std::size_t Size(UINT format) const override { return format == CF_TEXT ? m_text.size() + 1 : 0; }
    void Write(UINT, std::size_t nOffset, std::size_t nCount, BYTE* pOut) const override {
        ++m_record.writes;
        std::copy_n(m_text.c_str() + nOffset, nCount, pOut);
    }

private:
    Record& m_record;
    std::string m_text;
};

// Another program puts a "BinaryData" item on the clipboard (xclip keeps serving it).
// This program holds the clipboard first, so that it can see when xclip has taken it: a question
// to the clipboard that meets the news of the lost ownership trips an assertion of the
// toolkit's own, so nothing is asked until that news has arrived.
void OfferFromAnotherProgram(const std::vector<BYTE>& block) {
    static WatchedOffer::Record held;  // outlives a failed wait, with the offer that notes into it
    held = WatchedOffer::Record{};
    ASSERT_TRUE(TheClipboard().Offer(std::make_unique<WatchedOffer>(held, "held\n")));
    const std::string path = ScratchFile("offer");
    WriteFile(path, block);
    const std::string command = "xclip -selection clipboard -t BinaryData -i '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(PumpUntil([&]() { return held.destroyed; })) << "xclip did not take the clipboard";
    // xclip takes the clipboard from its background process: wait until it offers the block.
    const UINT format = RegisterClipboardFormat("BinaryData");
    ASSERT_TRUE(PumpUntil([&]() {
        std::vector<BYTE> offered;
        return TheClipboard().GetItem(format, offered) && offered == block;
    })) << "the clipboard does not offer the block";
}

// Another program reads the clipboard in the given format while this one keeps serving it.
bool ReadFromAnotherProgram(const std::string& target, std::vector<BYTE>& bytes) {
    const std::string path = ScratchFile("read-" + target);
    std::remove(path.c_str());
    const std::string command = "(xclip -selection clipboard -o -t " + target + " > '" + path +
                                ".part' && mv '" + path + ".part' '" + path + "') &";
    if (std::system(command.c_str()) != 0) return false;
    return PumpUntil([&]() { return ReadFile(path, bytes); }, 5000);
}

// The desktop's clipboard keeps the offer, not its forms: each form is made when another program
// asks for it, and the offer goes once the next copy or another program takes the clipboard.
TEST(HexViewDesktopClipboard, FormsAreMadeOnRequestAndTheOfferGoesWithTheClipboard) {
    HexViewDialog dialog;
    RunInDialog(dialog, [&]() {
        WatchedOffer::Record first, second;
        ASSERT_TRUE(TheClipboard().Offer(std::make_unique<WatchedOffer>(first, "0A 0B\n")));
        EXPECT_EQ(first.writes, 0) << "nothing is made before anyone asks";
        std::vector<BYTE> text;
        ASSERT_TRUE(ReadFromAnotherProgram("UTF8_STRING", text));
        EXPECT_EQ(std::string(text.begin(), text.end()), "0A 0B\n") << "without the zero byte";
        EXPECT_GE(first.writes, 1);

        // The next copy replaces it.
        ASSERT_TRUE(TheClipboard().Offer(std::make_unique<WatchedOffer>(second, "0C\n")));
        EXPECT_TRUE(PumpUntil([&]() { return first.destroyed; }));
        ASSERT_TRUE(ReadFromAnotherProgram("UTF8_STRING", text));
        EXPECT_EQ(std::string(text.begin(), text.end()), "0C\n");

        // Another program takes the clipboard. Nothing asks the clipboard meanwhile: a question
        // that meets the news of the lost ownership trips an assertion of the toolkit's own.
        EXPECT_FALSE(second.destroyed);
        const std::string path = ScratchFile("taken");
        WriteFile(path, BinaryDataBlock(1, {0x77}));
        const std::string command = "xclip -selection clipboard -t BinaryData -i '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(PumpUntil([&]() { return second.destroyed; }));
    });
}

TEST(HexViewDesktopClipboard, CopyAndPasteRoundTripThroughTheDesktopsClipboard) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowHundredBytes(view, bytes);
        view.SetSelection(5, 22, false, true);
        PressKey('C', false, false, true);

        // Another program sees both items.
        std::vector<BYTE> block;
        ASSERT_TRUE(ReadFromAnotherProgram("BinaryData", block));
        std::vector<BYTE> copied(bytes.begin() + 5, bytes.begin() + 23);
        EXPECT_EQ(block, BinaryDataBlock(18, copied));
        std::vector<BYTE> text;
        ASSERT_TRUE(ReadFromAnotherProgram("UTF8_STRING", text));
        const std::string expected =
            std::string(15, ' ') + Pairs(5, 15) + "\n" + Pairs(16, 22) + "\n";
        EXPECT_EQ(std::string(text.begin(), text.end()), expected);

        // Back into the control, at the caret.
        PutCaret(view, 60, true);
        PressKey('V', false, false, true);
        ASSERT_TRUE(PumpUntil([&]() { return ChangeCount(dialog) == 1; }));
        for (UINT i = 0; i < 18; ++i) EXPECT_EQ(bytes[60 + i], 5 + i) << i;
        EXPECT_EQ(bytes[78], 78);
        EXPECT_EQ(SelStart(view), 60u);
        EXPECT_EQ(SelEnd(view), 77u);
    });
}

TEST(HexViewDesktopClipboard, PastesAnItemOfAnotherProgramAndNeverReadsPastIt) {
    HexViewDialog dialog;
    std::vector<BYTE> bytes;
    RunInDialog(dialog, [&]() {
        TestHexEdit& view = dialog.view;
        ShowHundredBytes(view, bytes);

        OfferFromAnotherProgram(BinaryDataBlock(3, {0xDE, 0xAD, 0xBE}));
        {
            RecordingPopupMenus menus;
            view.SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(0xFFFF, 0xFFFF));
            EXPECT_TRUE(MenuItemEnabled(menus, ID_EDIT_PASTE));
        }
        PutCaret(view, 10, true);
        PressKey('V', false, false, true);
        ASSERT_TRUE(PumpUntil([&]() { return ChangeCount(dialog) == 1; }));
        EXPECT_EQ(bytes[10], 0xDE);
        EXPECT_EQ(bytes[11], 0xAD);
        EXPECT_EQ(bytes[12], 0xBE);
        EXPECT_EQ(bytes[13], 13);

        // An item whose count claims 60000 bytes but holds 2: the 2 are pasted.
        OfferFromAnotherProgram(BinaryDataBlock(60000, {0x11, 0x22}));
        PutCaret(view, 50, true);
        PressKey('V', false, false, true);
        ASSERT_TRUE(PumpUntil([&]() { return ChangeCount(dialog) == 2; }));
        std::vector<BYTE> expected = Counting(100);
        expected[10] = 0xDE;
        expected[11] = 0xAD;
        expected[12] = 0xBE;
        expected[50] = 0x11;
        expected[51] = 0x22;
        EXPECT_EQ(bytes, expected);
        EXPECT_EQ(SelStart(view), 50u);
        EXPECT_EQ(SelEnd(view), 51u);
    });
}

}  // namespace
