// The hex view panel of the main dialog: folding, loading the input file into the view (the size
// limit and a failed read included), the search in the view, the two address picks and the
// enabling of the panel's controls, driven as a user drives them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Accessibility.h"
#include "Clipboard.h"
#include "CutJournal.h"
#include "EventLoopWatcher.h"
#include "ExtractDlg.h"
#include "Files.h"
#include "HexEditBase.h"
#include "HexFileSource.h"
#include "HexViewCases.h"
#include "HexViewInput.h"
#include "Layer.h"
#include "ProgressWindow.h"
#include "Recorders.h"
#include "ShownBytes.h"
#include "TestFiles.h"
#include "UiRecorders.h"
#include "UiTesting.h"
#include "WorkerGate.h"

namespace {

using testsupport::Bytes;
using UiTesting::IsChecked;
using UiTesting::Pump;
using UiTesting::PumpUntil;
using UiTesting::TextOf;

CHexEditBase& ViewOf(CDialog& dialog) {
    auto* view = dynamic_cast<CHexEditBase*>(dialog.GetDlgItem(IDC_HEXVIEW));
    EXPECT_NE(view, nullptr) << "1012 is the hex view";
    return *view;
}

// The selection's two ends, as the view keeps them.
struct SelectionOfView {
    static std::pair<UINT, UINT> Of(const CHexEditBase& view) {
        std::pair<UINT, UINT> ends;
        view.GetSelection(ends.first, ends.second);
        return ends;
    }
};

// The enabled states of 1015, 1016, 1017 and 1018, as four letters: E enabled, d disabled.
std::string PanelStates(CDialog& d) {
    std::string states;
    for (int id : {IDC_SEARCH_TEXT, IDC_FIND_NEXT, IDC_PICK_START, IDC_PICK_END}) {
        states += d.GetDlgItem(id)->IsWindowEnabled() ? 'E' : 'd';
    }
    return states;
}

// A client point of the view over the high digit of byte nPos, found through the view's own
// point mapping.
POINT PointOfByte(CHexEditBase& view, UINT nPos) {
    RECT client;
    view.GetClientRect(&client);
    for (int y = 6; y < client.bottom - 6; y += 2) {
        for (int x = 6; x < client.right - 6; ++x) {
            UINT pos = 0;
            bool high = false;
            view.PointToPosition(POINT{x, y}, pos, high);
            if (pos == nPos && high) return POINT{x + 1, y + 2};
        }
    }
    ADD_FAILURE() << "byte " << nPos << " is not in view";
    return POINT{0, 0};
}

// The status line of a file shown with its caret on byte 0 and nothing selected.
const std::string kCaretAtZero = "Caret at 0x0 (0)    Selection: 0x0 (0) bytes";

// Leaves the journal of a Cut of 1000 bytes from 100 on beside the 200000-byte file at path, as
// a Cut ended after its first record leaves it.
void LeaveInterruptedCut(const std::string& path) {
    const HANDLE input = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    CutJournal journal;
    EXPECT_TRUE(journal.Create(path, input, 100, 1000, 200000, 65536));
    EXPECT_TRUE(journal.Record(JournalStep::Forward, 1100, 100, 65536, 65536, 200000));
    CloseHandle(input);
}

class HexViewPanelTest : public ::testing::Test {
protected:
    // Chooses the input file through "..." and waits until the chooser has run.
    void ChooseInput(CDialog& d, const std::string& path) {
        const std::size_t before = choosers.requests.size();
        choosers.Choose(path);
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
        ASSERT_TRUE(PumpUntil([&] { return choosers.requests.size() > before; }));
        Pump();
    }
    void Toggle(CDialog& d) {
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
    }
    void FindNext(CDialog& d, const std::string& text) {
        d.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText(text.c_str());
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FIND_NEXT, BN_CLICKED), 0);
        Pump();
    }
    // A sparse file of the given length: cheap to make, read as zeros.
    std::string SparseFile(const std::string& name, off_t length) {
        const std::string path = folder / name;
        const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, length), 0);
        close(fd);
        return path;
    }

    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
    testsupport::ScriptedFileDialogs choosers;
};

TEST_F(HexViewPanelTest, FoldingAndUnfoldingGiveTheExactHeightsAndButtonTexts) {
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        wxWindow* window = layer::ToWindow(d.m_hWnd);
        ASSERT_NE(window, nullptr);
        // The template's size in pixels; folded, the dialog ends at the hidden divider's top.
        const wxRect full = layer::MapDialogRect(layer::DialogBaseUnits(window), 0, 0, 284, 294);
        const int compact = UiTesting::RectInDialog(d.GetDlgItem(IDC_DIVIDER)).top;
        ASSERT_GT(compact, 0);
        ASSERT_LT(compact, full.height);
        RECT start;
        d.GetWindowRect(&start);

        const auto expect = [&](int height, const char* text, const char* when) {
            RECT client;
            d.GetClientRect(&client);
            EXPECT_EQ(client.bottom, height) << when;
            EXPECT_EQ(client.right, full.width) << when;
            RECT now;
            d.GetWindowRect(&now);
            EXPECT_EQ(now.bottom - now.top, height) << when;
            EXPECT_EQ(now.left, start.left) << when << ": the dialog stays where it is";
            EXPECT_EQ(now.top, start.top) << when << ": the dialog stays where it is";
            EXPECT_EQ(TextOf(d, IDC_HEXVIEW_TOGGLE), text) << when;
        };
        expect(compact, "Hex view >>", "at start");
        for (int round = 0; round < 3; ++round) {
            Toggle(d);
            expect(full.height, "<< Hex view", "unfolded");
            Toggle(d);
            expect(compact, "Hex view >>", "folded");
        }
    });
}

TEST_F(HexViewPanelTest, TheViewShowsTheInputFileWhileUnfoldedAndTheControlsFollowIt) {
    const Bytes content = testsupport::PatternBytes(300);
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, content);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        EXPECT_EQ(PanelStates(d), "dddd") << "no data at start";

        // Chosen while folded: nothing is read until the panel unfolds, then the view shows it.
        ChooseInput(d, path);
        EXPECT_EQ(TextOf(d, IDC_INPUT_FILE), path);
        EXPECT_FALSE(view.HasData());
        Toggle(d);
        ASSERT_TRUE(view.HasData());
        EXPECT_EQ(PanelStates(d), "EEdd");

        // Chosen again unfolded: shown, without a selection.
        ChooseInput(d, path);
        ASSERT_TRUE(view.HasData());
        ASSERT_EQ(view.GetDataLength(), content.size());
        EXPECT_EQ(ShownBytes(view), content);
        EXPECT_FALSE(view.HasSelection());
        EXPECT_EQ(PanelStates(d), "EEdd");

        // A selection enables the picks, also once folded.
        hexviewtest::DoubleClickAt(view, PointOfByte(view, 5));
        ASSERT_TRUE(view.HasSelection());
        EXPECT_EQ(PanelStates(d), "EEEE");
        Toggle(d);
        EXPECT_EQ(PanelStates(d), "EEEE");

        // A single click ends the selection (well after the double-click, so that it is not
        // taken as a part of it).
        Toggle(d);
        UiTesting::WaitOutDoubleClick();
        hexviewtest::ClickAt(view, PointOfByte(view, 9));
        EXPECT_FALSE(view.HasSelection());
        EXPECT_EQ(PanelStates(d), "EEdd");

        // Chosen while folded once more: the view is emptied.
        Toggle(d);
        ChooseInput(d, path);
        EXPECT_FALSE(view.HasData());
        EXPECT_EQ(PanelStates(d), "dddd");
    });
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HexViewPanelTest, FilesOfAnySizeAreShownFromTheDiskWithTheirLastByte) {
    const std::string small = folder / "small.bin";
    testsupport::WriteBytes(small, testsupport::PatternBytes(64));
    // Around the old limit of 512 MiB less 1 KiB, and beyond 4 GiB.
    std::vector<std::pair<std::string, hexview::HexPos>> files = {
        {SparseFile("largest.bin", 536869887), 536869887},
        {SparseFile("too-large.bin", 536869888), 536869888},
        {SparseFile("beyond-4-gib.bin", (off_t{1} << 32) + 7), (hexview::HexPos{1} << 32) + 7},
    };
    for (auto& file : files) {
        // The last byte is marked, so that reading it shows it is read from its place.
        const int fd = open(file.first.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "\x5A", 1, static_cast<off_t>(file.second - 1)), 1);
        close(fd);
    }
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        for (const auto& file : files) {
            SCOPED_TRACE(file.first);
            ChooseInput(d, small);
            ASSERT_TRUE(view.HasData());
            hexviewtest::DoubleClickAt(view, PointOfByte(view, 3));
            EXPECT_EQ(PanelStates(d), "EEEE");

            ChooseInput(d, file.first);
            EXPECT_EQ(TextOf(d, IDC_INPUT_FILE), file.first);
            ASSERT_TRUE(view.HasData());
            EXPECT_EQ(view.GetLength(), file.second);
            EXPECT_EQ(view.GetDataLength(), std::min<hexview::HexPos>(file.second, 0xFFFFFFFF));
            EXPECT_FALSE(view.HasSelection()) << "a new file starts without a selection";
            EXPECT_EQ(ShownBytes(view, 0, 4), testsupport::Bytes(4, 0));
            EXPECT_EQ(ShownBytes(view, file.second - 2, 8), (testsupport::Bytes{0, 0x5A}));
            hexviewtest::DoubleClickAt(view, PointOfByte(view, 3));
            EXPECT_EQ(PanelStates(d), "EEEE");
            UiTesting::WaitOutDoubleClick();  // the next double-click is not taken as part of this one
        }
    });
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HexViewPanelTest, AFailedReadLeavesTheViewEmptyNotOnTheReleasedBuffer) {
    // The system's files that claim a page of length and hold a few bytes: the read ends early.
    const std::string shortFile = "/sys/devices/system/cpu/online";
    struct stat info {};
    if (stat(shortFile.c_str(), &info) != 0 || info.st_size <= 64) {
        GTEST_SKIP() << "no file here reads shorter than its length";
    }
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(100));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_EQ(view.GetDataLength(), 100u);
        hexviewtest::DoubleClickAt(view, PointOfByte(view, 3));

        ChooseInput(d, shortFile);
        EXPECT_FALSE(view.HasData());
        EXPECT_EQ(view.GetDataLength(), 0u);
        EXPECT_EQ(PanelStates(d), "dddd");
        // The view paints and takes the mouse without any bytes.
        view.Invalidate();
        hexviewtest::ClickAt(view, POINT{20, 20});
        Pump();

        ChooseInput(d, path);
        EXPECT_EQ(view.GetDataLength(), 100u);
    });
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HexViewPanelTest, FindNextSelectsEachMatchInTurnWithoutRegardToCase) {
    struct Case {
        const char* data;
        const char* text;
        std::vector<std::pair<UINT, UINT>> selections;  // per press; {0xFFFFFFFF, 0}: nothing found
    };
    const std::pair<UINT, UINT> none{0xFFFFFFFFu, 0};
    const Case cases[] = {
        {"abcabc", "ABC", {{0, 2}, {3, 5}, none, {0, 2}}},
        {"aaaa", "aa", {{0, 1}, {1, 2}, {2, 3}, none, {0, 1}}},
        {"xxabc", "abc", {{2, 4}, none, {2, 4}}},
        {"ab", "abc", {none, none}},
        {"xXyYxX", "Yx", {{3, 4}, none}},
    };
    for (const Case& c : cases) {
        const std::string path = folder / "data.bin";
        const std::string data = c.data;
        testsupport::WriteBytes(path, Bytes(data.begin(), data.end()));
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            CHexEditBase& view = ViewOf(d);
            Toggle(d);
            ChooseInput(d, path);
            ASSERT_EQ(view.GetDataLength(), data.size());
            int press = 0;
            for (const auto& expected : c.selections) {
                // What was selected before stays when nothing is found.
                const auto before = SelectionOfView::Of(view);
                CWnd* focus = CWnd::GetFocus();
                FindNext(d, c.text);
                if (expected == none) {
                    EXPECT_EQ(SelectionOfView::Of(view), before) << c.data << " press " << press;
                } else {
                    EXPECT_EQ(SelectionOfView::Of(view), expected) << c.data << " press " << press;
                }
                // The command, not a click, leaves the focus where it was.
                EXPECT_EQ(CWnd::GetFocus(), focus) << c.data << " press " << press;
                ++press;
            }
        });
    }
}

TEST_F(HexViewPanelTest, FindNextTakesBytesWrittenAsEscapesAndRefusesAMalformedOne) {
    const std::string path = folder / "input.bin";
    const std::string content = std::string("tar header..") + "\x1f\x8b\x08" + "C:\\data" + "\x1F\x8B";
    testsupport::WriteBytes(path, Bytes(content.begin(), content.end()));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        FindNext(d, "\\x1f\\x8b\\x08");
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(12u, 14u));
        FindNext(d, "c:\\DATA");  // a backslash before anything else is a backslash
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(15u, 21u));

        // Nothing is searched: the selection and the next search's start stay.
        FindNext(d, "\\x1");
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
        EXPECT_EQ(messages.Ids(), std::vector<UINT>{140});
        EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(15u, 21u));
        FindNext(d, "\\x1f\\x8b");
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(22u, 23u)) << "the search went on from 16";
    });
}

// The end pick writes an end address and chooses it; the start pick leaves the choice of End
// address or Offset, and the length typed, as they are.
TEST_F(HexViewPanelTest, PicksWriteTheByteUnderTheViewsCaretAndTheEndPickChoosesTheEndAddress) {
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(4096));
    struct Case {
        const char* how;
        std::function<void(CDialog&, CHexEditBase&)> select;
    };
    const Case cases[] = {
        {"double-click", [](CDialog&, CHexEditBase& view) {
             hexviewtest::DoubleClickAt(view, PointOfByte(view, 0x1f));
         }},
        {"drag from 16 forward to 31", [](CDialog&, CHexEditBase& view) {
             hexviewtest::MouseDownAt(view, PointOfByte(view, 16));
             hexviewtest::MouseMoveTo(view, PointOfByte(view, 24));
             hexviewtest::MouseMoveTo(view, PointOfByte(view, 31));
             hexviewtest::MouseUp();
         }},
        {"double-click, then another control's caret", [](CDialog& d, CHexEditBase& view) {
             hexviewtest::DoubleClickAt(view, PointOfByte(view, 0x1f));
             d.GetDlgItem(IDC_SEARCH_TEXT)->SetFocus();
             Pump();
             CreateCaret(d.GetDlgItem(IDC_START)->m_hWnd, nullptr, 1, 10);
             SetCaretPos(200, 3);
             DestroyCaret();
         }},
        {"double-click, then the view scrolled without its caret", [](CDialog& d, CHexEditBase& view) {
             hexviewtest::DoubleClickAt(view, PointOfByte(view, 0x1f));
             d.GetDlgItem(IDC_SEARCH_TEXT)->SetFocus();
             Pump();
             for (int i = 0; i < 3; ++i) view.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
             Pump();
         }},
    };
    for (const Case& c : cases) {
        for (int button : {IDC_PICK_START, IDC_PICK_END}) {
            CExtractDlg dialog;
            UiTesting::RunModal(dialog, [&](CDialog& d) {
                CHexEditBase& view = ViewOf(d);
                d.GetDlgItem(IDC_START)->SetWindowText("12");
                d.GetDlgItem(IDC_END)->SetWindowText("34");
                static_cast<CButton*>(d.GetDlgItem(IDC_END_ADDRESS))->SetCheck(BST_UNCHECKED);
                static_cast<CButton*>(d.GetDlgItem(IDC_END_OFFSET))->SetCheck(BST_CHECKED);
                Toggle(d);
                ChooseInput(d, path);
                c.select(d, view);
                ASSERT_TRUE(view.HasSelection()) << c.how;
                UiTesting::Click(d.GetDlgItem(button));
                const int edit = button == IDC_PICK_START ? IDC_START : IDC_END;
                const int other = button == IDC_PICK_START ? IDC_END : IDC_START;
                ASSERT_TRUE(PumpUntil([&] { return TextOf(d, edit) == "0x1f"; }))
                    << c.how << ": " << TextOf(d, edit);
                EXPECT_EQ(TextOf(d, other), other == IDC_START ? "12" : "34") << c.how;
                const bool endAddress = button == IDC_PICK_END;
                EXPECT_EQ(IsChecked(d, IDC_END_ADDRESS), endAddress) << c.how << " " << button;
                EXPECT_EQ(IsChecked(d, IDC_END_OFFSET), !endAddress) << c.how << " " << button;
            });
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Enter in the search text finds the next match and never runs Proceed, even with a Cut, its
// range and an existing output filled in.
TEST_F(HexViewPanelTest, EnterInTheSearchTextSearchesTheViewIgnoresEnterAndEscEndsTheDialog) {
    const std::string path = folder / "input.bin";
    const Bytes input{'a', 'b', 'c', 'a', 'b', 'c'};
    testsupport::WriteBytes(path, input);
    const std::string output = folder / "output.bin";
    const Bytes kept{'k', 'e', 'p', 't'};
    testsupport::WriteBytes(output, kept);
    messages.questionAnswer = IDYES;  // a Proceed would not be stopped by the question
    CExtractDlg dialog;
    const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_TRUE(view.HasData());
        d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText(output.c_str());
        d.GetDlgItem(IDC_START)->SetWindowText("0");
        d.GetDlgItem(IDC_END)->SetWindowText("1");
        UiTesting::Click(d.GetDlgItem(IDC_MODE_CUT));
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_CUT); }));

        CWnd* search = d.GetDlgItem(IDC_SEARCH_TEXT);
        search->SetWindowText("bc");
        search->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == search; }));
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return view.HasSelection(); }));
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(1u, 2u));
        // The search text keeps the focus: Enter again finds the next match.
        EXPECT_EQ(CWnd::GetFocus(), search);
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return SelectionOfView::Of(view) == std::make_pair(4u, 5u); }));
        EXPECT_EQ(CWnd::GetFocus(), search);
        EXPECT_TRUE(messages.shown.empty());

        // The view takes Enter and does nothing with it; Esc still ends the dialog.
        view.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));
        UiTesting::PressKey(VK_RETURN);
        Pump();
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_TRUE(UiTesting::IsRunning(d));
        EXPECT_EQ(ShownBytes(view), input);
        UiTesting::PressKey(VK_ESCAPE);
        PumpUntil([&] { return !UiTesting::IsRunning(d); }, 2000);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(testsupport::ReadBytes(path), input);
    EXPECT_EQ(testsupport::ReadBytes(output), kept);
}

// A drag over the bytes from `from` to `to`, as a person makes it, upward when to < from.
void Drag(CHexEditBase& view, UINT from, UINT to) {
    hexviewtest::MouseDownAt(view, PointOfByte(view, from));
    hexviewtest::MouseMoveTo(view, PointOfByte(view, (from + to) / 2));
    hexviewtest::MouseMoveTo(view, PointOfByte(view, to));
    hexviewtest::MouseUp();
    Pump();
}

TEST_F(HexViewPanelTest, TheSelectionBecomesTheRangeByCtrlROrTheViewsMenu) {
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(4096));
    struct Case {
        const char* how;
        UINT from, to;
        std::function<void(CDialog&, CHexEditBase&)> use;
    };
    const auto ctrlR = [](CDialog&, CHexEditBase&) { UiTesting::PressKey('R', false, false, true); };
    const auto ctrlRInAnotherField = [](CDialog& d, CHexEditBase&) {
        d.GetDlgItem(IDC_OUTPUT_FILE)->SetFocus();
        Pump();
        UiTesting::PressKey('R', false, false, true);
    };
    const auto menuItem = [](CDialog&, CHexEditBase& view) {
        testsupport::RecordingPopupMenus menus(CPanelHexView::kUseSelectionCommand);
        view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.m_hWnd), MAKELPARAM(0xFFFF, 0xFFFF));
        ASSERT_EQ(menus.shown, 1);
        const CMenu::Item& item = menus.items[menus.items.size() - 2];  // the value submenu follows
        ASSERT_EQ(item.text, "Use selection as range");
        EXPECT_EQ(item.flags & MF_GRAYED, 0u) << "enabled with a selection";
        Pump();  // the choice arrives as a posted command
    };
    const Case cases[] = {
        {"Ctrl+R", 16, 31, ctrlR},
        {"Ctrl+R after an upward drag", 31, 16, ctrlR},
        {"Ctrl+R in another field", 0x21, 0x43, ctrlRInAnotherField},
        {"the menu item", 16, 31, menuItem},
        {"the menu item after an upward drag", 0x43, 0x21, menuItem},
    };
    for (const Case& c : cases) {
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            CHexEditBase& view = ViewOf(d);
            static_cast<CButton*>(d.GetDlgItem(IDC_END_ADDRESS))->SetCheck(BST_UNCHECKED);
            static_cast<CButton*>(d.GetDlgItem(IDC_END_OFFSET))->SetCheck(BST_CHECKED);
            Toggle(d);
            ChooseInput(d, path);
            Drag(view, c.from, c.to);
            ASSERT_TRUE(view.HasSelection()) << c.how;
            c.use(d, view);
            const UINT first = std::min(c.from, c.to), last = std::max(c.from, c.to);
            char start[16], end[16];
            std::snprintf(start, sizeof start, "0x%x", first);
            std::snprintf(end, sizeof end, "0x%x", last);
            ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_START) == start; })) << c.how;
            EXPECT_EQ(TextOf(d, IDC_END), end) << c.how;
            EXPECT_TRUE(IsChecked(d, IDC_END_ADDRESS)) << c.how;
            EXPECT_FALSE(IsChecked(d, IDC_END_OFFSET)) << c.how;
        });
    }

    // Without a selection, or with the panel folded, nothing changes; the menu item is grayed.
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        d.GetDlgItem(IDC_START)->SetWindowText("12");
        d.GetDlgItem(IDC_END)->SetWindowText("34");
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_FALSE(view.HasSelection());
        view.SetFocus();
        UiTesting::PressKey('R', false, false, true);
        testsupport::RecordingPopupMenus menus(CPanelHexView::kUseSelectionCommand);
        view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.m_hWnd), MAKELPARAM(0xFFFF, 0xFFFF));
        ASSERT_EQ(menus.shown, 1);
        ASSERT_EQ(menus.items[menus.items.size() - 2].text, "Use selection as range");
        EXPECT_NE(menus.items[menus.items.size() - 2].flags & MF_GRAYED, 0u);
        Drag(view, 16, 31);
        Toggle(d);
        UiTesting::PressKey('R', false, false, true);
        Pump();
        EXPECT_EQ(TextOf(d, IDC_START), "12");
        EXPECT_EQ(TextOf(d, IDC_END), "34");
    });
    EXPECT_TRUE(messages.shown.empty());
}

// The view's submenu "Use value as length": the bytes at the caret read in each width and byte
// order and as a tar size field; a chosen one becomes the offset, counted from the start field's
// address (or the caret without one); 0, or a value reaching past the file's end, is grayed.
TEST_F(HexViewPanelTest, AValueAtTheCaretBecomesTheRangesLength) {
    const std::string path = folder / "input.bin";
    testsupport::Bytes bytes = testsupport::PatternBytes(4096);
    // At 0x100: 00 02 00 00 00 00 00 00, then a tar size field at 0x200 ("0000001000 \0", 512),
    // and at the file's last 3 bytes a u16 of 0x0010.
    const unsigned char field[8] = {0x00, 0x02, 0, 0, 0, 0, 0, 0};
    std::copy(field, field + 8, bytes.begin() + 0x100);
    const std::string octal = "0000001000 ";
    std::copy(octal.begin(), octal.end(), bytes.begin() + 0x200);
    bytes[0x200 + octal.size()] = 0;
    bytes[4093] = 0x10;
    bytes[4094] = 0x00;
    bytes[4095] = 0xff;
    testsupport::WriteBytes(path, bytes);
    struct Case {
        const char* start;  // the start field's text
        UINT caret;
        std::vector<std::string> texts;  // the submenu's items, "-" before a grayed one
        UINT choose;                     // the command to choose, 0 for none
        const char* offset;              // the offset field's text afterwards
    };
    const UINT first = CPanelHexView::kFirstValueCommand;
    const Case cases[] = {
        {"", 0x100,
         {"u16 little-endian: 512 (0x200)", "u16 big-endian: 2 (0x2)", "u32 little-endian: 512 (0x200)",
          "-u32 big-endian: 131072 (0x20000)", "u64 little-endian: 512 (0x200)",
          "-u64 big-endian: 562949953421312 (0x2000000000000)", "-octal text number"},
         first, "512"},
        {"0x200", 0x200, {}, first + 6, "512"},
        // From a start near the end, 512 bytes no longer fit.
        {"0xf00", 0x100, {}, first, ""},
        // Near the end: too few bytes for the wider readings.
        {"", 4093,
         {"-u16 little-endian: 16 (0x10)", "-u16 big-endian: 4096 (0x1000)", "-u32 little-endian", "-u32 big-endian",
          "-u64 little-endian", "-u64 big-endian", "-octal text number"},
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.caret));
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            CPanelHexView& view = *dynamic_cast<CPanelHexView*>(&ViewOf(d));
            d.GetDlgItem(IDC_START)->SetWindowText(c.start);
            Toggle(d);
            ChooseInput(d, path);
            view.GoTo(c.caret);
            testsupport::RecordingPopupMenus menus(c.choose);
            view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.m_hWnd), MAKELPARAM(0xFFFF, 0xFFFF));
            ASSERT_EQ(menus.shown, 1);
            const CMenu::Item& submenu = menus.items.back();
            ASSERT_EQ(submenu.text, "Use value as length");
            ASSERT_NE(submenu.flags & MF_POPUP, 0u);
            if (!c.texts.empty()) {
                std::vector<std::string> texts;
                for (const CMenu::Item& item : submenu.submenu) {
                    texts.push_back(((item.flags & MF_GRAYED) ? "-" : "") + item.text);
                }
                EXPECT_EQ(texts, c.texts);
            }
            Pump();  // a choice arrives as a posted command
            EXPECT_EQ(TextOf(d, IDC_END), c.offset);
            EXPECT_EQ(IsChecked(d, IDC_END_OFFSET), c.offset[0] != '\0');
        });
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Ctrl+G in the view: the address typed into the box, then Enter.
void GoTo(CHexEditBase& view, const std::string& address) {
    UiTesting::OnNextModalDialog([address](CDialog& box) {
        EXPECT_EQ(box.GetTemplateID(), static_cast<UINT>(IDD_GOTO_ADDRESS));
        box.GetDlgItem(IDC_GOTO_ADDRESS)->SetWindowText(address.c_str());
        UiTesting::PressKey(VK_RETURN);
        PumpUntil([&] { return !UiTesting::IsRunning(box); }, 2000);
    });
    view.SetFocus();
    PumpUntil([&] { return CWnd::GetFocus() == &view; });
    UiTesting::PressKey('G', false, false, true);
    Pump();
}

TEST_F(HexViewPanelTest, CtrlGGoesToAnAddressWhichThePicksThenTake) {
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(50000));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& view = static_cast<CPanelHexView&>(ViewOf(d));
        Toggle(d);
        ChooseInput(d, path);
        struct Case {
            const char* address;
            UINT byte;
        };
        for (const Case& c : {Case{"0xc34f", 0xc34f}, Case{"0", 0}, Case{"49999", 49999},
                              Case{" 0X1F", 0x1f}}) {
            GoTo(view, c.address);
            EXPECT_EQ(view.GetCaretPosition(), c.byte) << c.address;
            hexview::HexPos first = 0, last = 0;
            ASSERT_TRUE(view.GetSelectionRange(first, last)) << c.address;
            EXPECT_EQ(first, c.byte);
            EXPECT_EQ(last, c.byte);
            EXPECT_EQ(CWnd::GetFocus(), &view);
            // The byte's row is in sight: the point of the byte maps back to it.
            UINT pos = 0;
            bool high = false;
            view.PointToPosition(PointOfByte(view, c.byte), pos, high);
            EXPECT_EQ(pos, c.byte);
            UiTesting::Click(d.GetDlgItem(IDC_PICK_START));
            char text[16];
            std::snprintf(text, sizeof text, "0x%x", c.byte);
            EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_START) == text; })) << c.address;
        }
        EXPECT_TRUE(messages.shown.empty());

        // Beyond the data, and no address at all: refused, the caret stays.
        GoTo(view, "50000");
        GoTo(view, "zz");
        EXPECT_EQ(messages.Ids(), (std::vector<UINT>{142, 141}));
        EXPECT_EQ(view.GetCaretPosition(), 0x1fu);
    });
}

TEST_F(HexViewPanelTest, TheStatusLineShowsTheCaretAndTheSelectionWhileAFileIsShown) {
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(4096));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        const std::string help = TextOf(d, IDC_PANEL_HELP);
        EXPECT_EQ(help.rfind("Select input file using [...] button", 0), 0u) << help;
        Toggle(d);
        ChooseInput(d, path);
        Drag(view, 0x30, 0x4f);
        ASSERT_EQ(CWnd::GetFocus(), &view);
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), "Caret at 0x4f (79)    Selection: 0x20 (32) bytes");
        UiTesting::PressKey(VK_RIGHT);
        UiTesting::PressKey(VK_RIGHT);
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), "Caret at 0x50 (80)    Selection: 0x0 (0) bytes");
        // Also without the focus.
        d.GetDlgItem(IDC_SEARCH_TEXT)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == d.GetDlgItem(IDC_SEARCH_TEXT); }));
        Pump();
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), "Caret at 0x50 (80)    Selection: 0x0 (0) bytes");
        // The help text once the input field names no file.
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText("");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == help; })) << TextOf(d, IDC_PANEL_HELP);
    });
}

// The view follows the input field, however the file got there: given at start, typed (once
// typing rests, or when the field is left), chosen. While the field names another file than the
// one shown, the view is empty; a new file starts at its first byte.
TEST_F(HexViewPanelTest, TheViewFollowsTheFileTheInputFieldNames) {
    const std::string first = folder / "first.bin";
    const std::string second = folder / "second.bin";
    const Bytes firstBytes = testsupport::PatternBytes(20000, 1);
    const Bytes secondBytes = testsupport::PatternBytes(9000, 2);
    testsupport::WriteBytes(first, firstBytes);
    testsupport::WriteBytes(second, secondBytes);
    const auto shows = [](CHexEditBase& view, const Bytes& bytes) {
        return view.HasData() && ShownBytes(view) == bytes;
    };
    CExtractDlg dialog;
    dialog.SetStartInputFile(first);  // kelto FILE
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& view = static_cast<CPanelHexView&>(ViewOf(d));
        EXPECT_FALSE(view.HasData()) << "folded: nothing read";
        Toggle(d);
        ASSERT_TRUE(shows(view, firstBytes)) << "unfolding loads the field's file";
        GoTo(view, "15000");
        ASSERT_GT(view.GetPlace().nTopRow, 0u);

        // Typed: empty at once, the new file once typing rests, from its first byte.
        CWnd* input = d.GetDlgItem(IDC_INPUT_FILE);
        input->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == input; }));
        input->SetWindowText(second.c_str());
        EXPECT_FALSE(view.HasData()) << "never the old file's bytes for the new name";
        ASSERT_TRUE(PumpUntil([&] { return shows(view, secondBytes); }, 3000));
        EXPECT_EQ(view.GetCaretPosition(), 0u);
        EXPECT_EQ(view.GetPlace().nTopRow, 0u);
        EXPECT_EQ(CWnd::GetFocus(), input) << "loading takes no focus";

        // Left before typing rests: loaded at once.
        input->SetWindowText(first.c_str());
        EXPECT_FALSE(view.HasData());
        d.GetDlgItem(IDC_START)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == d.GetDlgItem(IDC_START); }));
        Pump();
        EXPECT_TRUE(shows(view, firstBytes));

        // Typed while folded: the old bytes go at once (the picks work folded), the new file
        // loads when the panel unfolds.
        Toggle(d);
        input->SetWindowText(second.c_str());
        EXPECT_FALSE(view.HasData());
        Toggle(d);
        EXPECT_TRUE(shows(view, secondBytes));
    });
    EXPECT_TRUE(messages.shown.empty());
}

// A file the view cannot show leaves it empty, and the status line says why.
TEST_F(HexViewPanelTest, TheStatusLineSaysWhyTheViewIsEmpty) {
    const std::string empty = folder / "empty.bin";
    testsupport::WriteBytes(empty, Bytes());
    // Size no longer keeps a file out of the view; a pipe, which has no bytes to place, does.
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string good = folder / "good.bin";
    testsupport::WriteBytes(good, testsupport::PatternBytes(64));
    struct Case {
        std::string path;
        std::string line;
    };
    const Case cases[] = {
        {folder / "missing.bin", "The hex view cannot show " + (folder / "missing.bin") + ": No such file or directory"},
        {folder.Path(), "The hex view cannot show " + folder.Path() + ": Is a directory"},
        {empty, "The hex view cannot show " + empty + ": the file is empty"},
        {pipe, "The hex view cannot show " + pipe + ": Invalid argument"},
    };
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        for (const Case& c : cases) {
            d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(c.path.c_str());
            EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == c.line; }, 3000))
                << c.path << ": " << TextOf(d, IDC_PANEL_HELP);
            EXPECT_FALSE(view.HasData()) << c.path;
        }
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(good.c_str());
        EXPECT_TRUE(PumpUntil([&] { return view.HasData() && TextOf(d, IDC_PANEL_HELP) == kCaretAtZero; }, 3000))
            << TextOf(d, IDC_PANEL_HELP);
    });
    EXPECT_TRUE(messages.shown.empty());
}

// A file whose Cut was interrupted is shown as it is, and the line says that Proceed will ask to
// complete it first; a file at the journal's name that is not Kelto's own says nothing.
TEST_F(HexViewPanelTest, TheStatusLineNamesAnInterruptedCutBesideTheFile) {
    const std::string path = folder / "cut.bin";
    const Bytes bytes = testsupport::PatternBytes(200000);
    testsupport::WriteBytes(path, bytes);
    LeaveInterruptedCut(path);
    const std::string planted = folder / "planted.bin";
    testsupport::WriteBytes(planted, bytes);
    ASSERT_EQ(symlink(path.c_str(), CutJournalPath(planted).c_str()), 0);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(path.c_str());
        const std::string note = path + " has an interrupted Cut beside it (" + CutJournalPath(path) +
                                 "): Proceed asks to complete it first.";
        EXPECT_TRUE(PumpUntil([&] { return view.HasData() && TextOf(d, IDC_PANEL_HELP) == note; }, 3000))
            << TextOf(d, IDC_PANEL_HELP);
        // The note is no notice that the user's moves end: it stays while the journal is there.
        hexviewtest::ClickAt(view, PointOfByte(view, 9));
        ASSERT_TRUE(PumpUntil([&] { return view.GetCaretByte() == 9; }));
        Pump();
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), note);
        // The journal moved away while the file stays as it is: the note goes within the view's
        // look at its file; moved back, Proceed finds it again.
        const std::string aside = folder / "journal-aside";
        ASSERT_EQ(rename(CutJournalPath(path).c_str(), aside.c_str()), 0);
        EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP).rfind("Caret at ", 0) == 0; }, 3000))
            << TextOf(d, IDC_PANEL_HELP);
        ASSERT_EQ(rename(aside.c_str(), CutJournalPath(path).c_str()), 0);
        // Proceed asks, completes the Cut on Yes and copies; the view shows the file as cut and the
        // note goes: the line shows the caret.
        messages.questionAnswer = IDYES;
        d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText((folder / "copy.bin").c_str());
        d.GetDlgItem(IDC_START)->SetWindowText("0");
        d.GetDlgItem(IDC_END)->SetWindowText("9");
        UiTesting::Click(d.GetDlgItem(IDC_PROCEED));
        ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() >= 3; })) << messages.shown.size();
        EXPECT_EQ(messages.shown[1].text, "An interrupted Cut of " + path + " was completed from its journal " +
                                              CutJournalPath(path) + ": the range is out of the file.");
        EXPECT_TRUE(PumpUntil([&] {
            return view.GetLength() == 199000 && TextOf(d, IDC_PANEL_HELP).rfind("Caret at ", 0) == 0;
        }, 3000)) << TextOf(d, IDC_PANEL_HELP);
        messages.shown.clear();
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(planted.c_str());
        EXPECT_TRUE(PumpUntil([&] { return view.HasData() && TextOf(d, IDC_PANEL_HELP) == kCaretAtZero; }, 3000))
            << TextOf(d, IDC_PANEL_HELP);
    });
    EXPECT_TRUE(messages.shown.empty());
    Bytes cut = testsupport::Slice(bytes, 0, 100);
    cut.insert(cut.end(), bytes.begin() + 1100, bytes.end());
    EXPECT_EQ(testsupport::ReadBytes(path), cut);
    EXPECT_EQ(testsupport::ReadBytes(planted), bytes) << "showing a file changes nothing";
}

// Another program changed the shown file: before a command uses the view's bytes, it reloads
// them, keeps the caret and the selection where they still lie, and says so.
TEST_F(HexViewPanelTest, AFileChangedOnTheDiskIsReloadedBeforeACommandUsesIt) {
    const std::string path = folder / "input.bin";
    Bytes content(4000, 'a');
    testsupport::WriteBytes(path, content);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        hexviewtest::DoubleClickAt(view, PointOfByte(view, 20));
        ASSERT_EQ(SelectionOfView::Of(view), std::make_pair(20u, 20u));

        // 100 bytes written in front, with a mark at 3000 that the old bytes do not hold.
        Bytes changed(100 + content.size(), 'a');
        std::fill_n(changed.begin(), 100, 'z');
        changed[3000] = '#';
        testsupport::WriteBytes(path, changed);
        FindNext(d, "#");
        EXPECT_EQ(view.GetDataLength(), 4100u);
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(3000u, 3000u)) << "found in the new bytes";
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), path + " changed on the disk: the hex view shows it as it is now.");

        // Ctrl+R takes the new file's selection.
        testsupport::WriteBytes(path, Bytes(50, 'q'));
        d.SetFocus();
        UiTesting::PressKey('R', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return view.GetDataLength() == 50u; }));
        EXPECT_FALSE(view.HasSelection()) << "the selection no longer lies inside the file";
        EXPECT_EQ(TextOf(d, IDC_START), "");
    });
    EXPECT_TRUE(messages.shown.empty());
}

// A search without a match says so on the status line until the search text changes.
TEST_F(HexViewPanelTest, ASearchWithoutAMatchSaysSo) {
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, Bytes{'a', 'b', 'c'});
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        Toggle(d);
        ChooseInput(d, path);
        const std::string help = TextOf(d, IDC_PANEL_HELP);
        for (const char* text : {"xyz", "abcd"}) {  // absent; longer than the bytes
            FindNext(d, text);
            EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), "Not found. The next search starts at the top.") << text;
        }
        d.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText("ab");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == help; }));
        FindNext(d, "bc");
        EXPECT_TRUE(ViewOf(d).HasSelection());
        EXPECT_NE(TextOf(d, IDC_PANEL_HELP), "Not found. The next search starts at the top.");
    });
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HexViewPanelTest, AfterACutTheViewShowsTheFileAsItIsNowAndKeepsItsPlace) {
    const std::string path = folder / "input.bin";
    const Bytes content = testsupport::PatternBytes(20000);
    testsupport::WriteBytes(path, content);
    messages.questionAnswer = IDYES;  // the second Cut replaces the first one's piece.bin
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& view = static_cast<CPanelHexView&>(ViewOf(d));
        Toggle(d);
        ChooseInput(d, path);
        GoTo(view, "15000");
        const CPanelHexView::Place before = view.GetPlace();
        ASSERT_GT(before.nTopRow, 0u);
        const auto cut = [&](const char* start, const char* end) {
            d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText((folder / "piece.bin").c_str());
            static_cast<CButton*>(d.GetDlgItem(IDC_MODE_COPY))->SetCheck(BST_UNCHECKED);
            static_cast<CButton*>(d.GetDlgItem(IDC_MODE_CUT))->SetCheck(BST_CHECKED);
            d.GetDlgItem(IDC_START)->SetWindowText(start);
            d.GetDlgItem(IDC_END)->SetWindowText(end);
            const std::size_t shown = messages.shown.size();
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROCEED, BN_CLICKED), 0);
            ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() > shown; }));
        };
        cut("0", "999");
        const Bytes now = testsupport::ReadBytes(path);
        ASSERT_EQ(now.size(), 19000u);
        ASSERT_EQ(view.GetDataLength(), 19000u);
        EXPECT_EQ(ShownBytes(view), now);
        EXPECT_EQ(view.GetCaretPosition(), before.nCaretPos);
        EXPECT_EQ(view.GetPlace().nTopRow, before.nTopRow);

        // A caret beyond the new end does not stay there.
        cut("0", "9999");
        ASSERT_EQ(view.GetDataLength(), 9000u);
        EXPECT_LT(view.GetCaretPosition(), 9000u);
        EXPECT_EQ(ShownBytes(view),
                  testsupport::ReadBytes(path));
    });
}

}  // namespace

// The vertical bar's values as the view last set them.
SCROLLINFO VerticalBar(CWnd& view) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    EXPECT_TRUE(GetScrollInfo(view.m_hWnd, SB_VERT, &info));
    return info;
}

// A sparse file of 2^40 bytes: Ctrl+End brings its last row into sight with the bar's thumb at
// its end, Ctrl+Home its first row with the thumb at its start, and the address column shows
// ten digits.
TEST_F(HexViewPanelTest, ATerabyteFileScrollsFromItsFirstToItsLastRow) {
    const hexview::HexPos length = hexview::HexPos{1} << 40;
    const std::string path = folder / "terabyte.img";
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const bool made = ftruncate(fd, static_cast<off_t>(length)) == 0;
    close(fd);
    if (!made) GTEST_SKIP() << "the file system here does not take a sparse file of 2^40 bytes";
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_EQ(view.GetLength(), length);
        EXPECT_EQ(view.GetGeometry().AddressDigits(), 10u);
        view.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));

        UiTesting::PressKey(VK_END, false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return view.GetCaretByte() == length - 1; }));
        Pump();
        EXPECT_EQ(view.GetState().scroll.topRow, view.GetGeometry().MaxTopRow());
        SCROLLINFO bar = VerticalBar(view);
        EXPECT_EQ(bar.nPos, bar.nMax - static_cast<int>(bar.nPage) + 1) << "the thumb at the end";
        EXPECT_EQ(view.GetGeometry().TopRowForScrollPosition(bar.nPos), view.GetGeometry().MaxTopRow());
        EXPECT_EQ(ShownBytes(view, length - 4, 4), Bytes(4, 0));

        UiTesting::PressKey(VK_HOME, false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return view.GetCaretByte() == 0; }));
        Pump();
        EXPECT_EQ(view.GetState().scroll.topRow, 0u);
        bar = VerticalBar(view);
        EXPECT_EQ(bar.nPos, 0);
    });
    EXPECT_TRUE(messages.shown.empty());
}

// Beyond 4 GiB: Ctrl+End and Ctrl+Home, Go to, the status line, Ctrl+R and the picks speak 64-bit
// addresses, and the vertical bar's scale brings the last row into sight.
TEST_F(HexViewPanelTest, AddressesBeyondFourGiBReachTheCaretTheStatusLineAndTheFields) {
    const hexview::HexPos length = (hexview::HexPos{1} << 32) + 7;
    const std::string path = SparseFile("disk.img", static_cast<off_t>(length));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& view = static_cast<CPanelHexView&>(ViewOf(d));
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_EQ(view.GetLength(), length);
        view.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));

        UiTesting::PressKey(VK_END, false, false, true);
        Pump();
        EXPECT_EQ(view.GetCaretByte(), length - 1);
        EXPECT_EQ(view.GetCaretPosition(), 0xFFFFFFFFu) << "the 32-bit form reports none";
        EXPECT_EQ(view.GetState().scroll.topRow, view.GetGeometry().MaxTopRow());
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP),
                  "Caret at 0x100000006 (4294967302)    Selection: 0x0 (0) bytes");

        // Ctrl+Shift+Home selects from there to byte 0.
        UiTesting::PressKey(VK_HOME, false, true, true);
        Pump();
        EXPECT_EQ(view.GetCaretByte(), 0u);
        EXPECT_EQ(view.GetState().scroll.topRow, 0u);
        hexview::HexPos first = 1, last = 0;
        ASSERT_TRUE(view.GetSelectionRange(first, last));
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(last, length - 1);

        GoTo(view, "0x100000003");
        EXPECT_EQ(view.GetCaretByte(), 0x100000003u);
        UiTesting::PressKey('R', false, false, true);
        Pump();
        EXPECT_EQ(TextOf(d, IDC_START), "0x100000003");
        EXPECT_EQ(TextOf(d, IDC_END), "0x100000003");
        UiTesting::Click(d.GetDlgItem(IDC_PICK_START));
        Pump();
        EXPECT_EQ(TextOf(d, IDC_START), "0x100000003");
    });
    EXPECT_TRUE(messages.shown.empty());
}

// Another program truncates the shown file, then puts another file in its place: the view
// follows each change on its own, keeps what still lies inside the file, and says so.
TEST_F(HexViewPanelTest, AFileTruncatedOrReplacedWhileShownIsFollowed) {
    const std::string path = folder / "input.bin";
    const Bytes content = testsupport::PatternBytes(64 * 1024);
    testsupport::WriteBytes(path, content);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& view = static_cast<CPanelHexView&>(ViewOf(d));
        Toggle(d);
        ChooseInput(d, path);
        view.SetSelectionRange(100, 200, false, true);
        GoTo(view, "50000");
        view.SetSelectionRange(100, 200, false, true);
        ASSERT_EQ(view.GetCaretByte(), 50000u);

        ASSERT_EQ(truncate(path.c_str(), 250), 0);
        const std::string truncated = path + " changed on the disk while shown: the hex view shows it as it is now, 250 bytes.";
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == truncated; }, 5000))
            << TextOf(d, IDC_PANEL_HELP);
        EXPECT_EQ(view.GetLength(), 250u);
        EXPECT_EQ(ShownBytes(view), Bytes(content.begin(), content.begin() + 250));
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(100u, 200u)) << "still inside the file";
        EXPECT_LT(view.GetCaretByte(), 250u) << "never a caret past the bytes";

        // Another file written beside it and renamed over it: another identity, another size.
        const Bytes replacement = testsupport::PatternBytes(1000, 7);
        testsupport::WriteBytes(folder / "new.bin", replacement);
        ASSERT_EQ(rename((folder / "new.bin").c_str(), path.c_str()), 0);
        const std::string replaced = path + " changed on the disk while shown: the hex view shows it as it is now, 1,000 bytes.";
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == replaced; }, 5000))
            << TextOf(d, IDC_PANEL_HELP);
        EXPECT_EQ(ShownBytes(view), replacement);
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(100u, 200u));
    });
    EXPECT_TRUE(messages.shown.empty());
}

// The clipboard as the view offers to it: the last offer, kept whole, and how many there were.
class OfferedItems : public IClipboardSink {
public:
    OfferedItems() : m_previous(SetClipboardSink(this)) {}
    ~OfferedItems() override { SetClipboardSink(m_previous); }
    bool Offer(std::unique_ptr<ClipboardOffer> newOffer) override {
        ++offers;
        offer = std::move(newOffer);
        return true;
    }
    bool IsFormatAvailable(UINT) override { return false; }
    bool GetItem(UINT, std::vector<BYTE>&) override { return false; }

    // The last offer's form in that format, as another program would get it: the whole form, or
    // its last `tail` bytes.
    Bytes Form(UINT format, std::size_t tail = SIZE_MAX) const {
        if (offer == nullptr) return Bytes();
        const std::size_t size = offer->Size(format);
        const std::size_t count = std::min(size, tail);
        Bytes form(count);
        offer->Write(format, size - count, count, form.data());
        return form;
    }
    std::string Text(std::size_t tail = SIZE_MAX) const {
        const Bytes form = Form(CF_TEXT, tail);
        return std::string(form.begin(), form.end());
    }

    std::unique_ptr<ClipboardOffer> offer;
    int offers = 0;

private:
    IClipboardSink* m_previous;
};

constexpr hexview::HexPos kLargestCopy = hexview::HexPos{64} << 20;

// The clipboard takes 64 MiB and no more: a larger selection is refused with a message and
// nothing is offered; one of exactly 64 MiB is offered whole in both forms.
TEST_F(HexViewPanelTest, ASelectionTooLargeForTheClipboardIsRefused) {
    const std::string path = SparseFile("large.bin", static_cast<off_t>(kLargestCopy + 1));
    {
        // The last byte that may be copied is marked, so that its form shows it was read.
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "\x5A", 1, static_cast<off_t>(kLargestCopy - 1)), 1);
        close(fd);
    }
    OfferedItems clipboard;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        view.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));
        UiTesting::PressKey('A', false, false, true);
        Pump();
        ASSERT_EQ(SelectionOfView::Of(view), std::make_pair(0u, static_cast<UINT>(kLargestCopy)));
        UiTesting::PressKey('C', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
        EXPECT_EQ(messages.shown[0].text,
                  "The selection holds 67,108,865 bytes: the clipboard takes at most 67,108,864 (64 MiB). "
                  "Nothing was copied.\nTo take out a range this large, use it as the range and choose Proceed.");
        EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
        EXPECT_EQ(clipboard.offers, 0);

        // One byte less: the whole 64 MiB.
        view.SetSelectionRange(0, kLargestCopy - 1, false, true);
        UiTesting::PressKey('C', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return clipboard.offers == 1; }, 30000));
        const UINT binary = view.GetClipboardFormat();
        EXPECT_EQ(clipboard.offer->Formats(), (std::vector<UINT>{binary, CF_TEXT}));
        EXPECT_EQ(clipboard.offer->Size(binary), 4 + kLargestCopy);
        Bytes head(4);
        clipboard.offer->Write(binary, 0, 4, head.data());
        EXPECT_EQ(head, (Bytes{0x00, 0x00, 0x00, 0x04})) << "the count, little-endian";
        EXPECT_EQ(clipboard.Form(binary, 2), (Bytes{0x00, 0x5A}));
        EXPECT_EQ(clipboard.offer->Size(CF_TEXT), 3 * kLargestCopy + 1) << "a pair and a space or line feed a byte";
        EXPECT_EQ(clipboard.Text(7), std::string("00 5A\n") + '\0');
        EXPECT_EQ(messages.shown.size(), 1u);

        // A small selection of the same file.
        view.SetSelection(5, 9, false, true);
        UiTesting::PressKey('C', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return clipboard.offers == 2; }));
        EXPECT_EQ(clipboard.Text(), std::string("00 00 00 00 00\n") + '\0');
        EXPECT_EQ(clipboard.Form(binary), (Bytes{5, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(messages.shown.size(), 1u);
    });
}

// Holds the reads of the copy's worker (those larger than a page: the view's paint reads single
// pages) at the `nth` one until the window thread releases it.
class CopyReadGate {
public:
    explicit CopyReadGate(int nth) : m_nth(nth) {}
    ~CopyReadGate() { Release(); }

    hexview::HexFileSource::ReadFunction Reader() {
        return [this](int fd, void* buffer, std::size_t count, off_t offset) -> ssize_t {
            if (count > hexview::HexFileSource::kPageSize && ++m_count == m_nth) Hold();
            return pread(fd, buffer, count, offset);
        };
    }
    bool Holding() { return m_gate.Holding(); }
    void Release() { m_gate.Release(); }

private:
    void Hold() { m_gate.Hold(); }

    int m_nth;
    std::atomic<int> m_count{0};
    WorkerGate m_gate;
};

// A copy that takes long shows the progress window; its Cancel leaves the clipboard with what
// it held, and says nothing more.
TEST_F(HexViewPanelTest, CancelDuringALargeCopyLeavesTheClipboardAsItWas) {
    const std::string path = folder / "input.bin";
    const Bytes content = testsupport::PatternBytes(16 << 20, 5);
    testsupport::WriteBytes(path, content);
    OfferedItems clipboard;
    CopyReadGate gate(2);
    ProgressWindowText seen;
    bool cancelled = false;
    Watcher watcher([&] {
        ProgressWindowText text;
        if (!gate.Holding() || !ShowingProgressWindow(text)) return false;
        seen = text;
        PressProgressWindowCancel();
        cancelled = true;
        gate.Release();
        return true;
    });
    const int shownBefore = ProgressWindowsShown();
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        view.SetSelection(5, 9, false, true);
        view.OnEditCopy();
        ASSERT_TRUE(PumpUntil([&] { return clipboard.offers == 1; }));
        const ClipboardOffer* before = clipboard.offer.get();
        const Bytes binaryBefore = clipboard.Form(view.GetClipboardFormat());
        const std::string textBefore = clipboard.Text();

        // The same file through a source whose worker reads wait at the gate. The map's worker
        // would read through the same reader: the map is off, so that the gate holds the copy.
        view.SetShowMap(false, true);
        hexview::HexFileSource::Opening opening = hexview::HexFileSource::Open(path.c_str(), gate.Reader());
        ASSERT_NE(opening.source, nullptr);
        view.SetSource(std::move(opening.source), true);
        view.SetSelectionRange(0, content.size() - 1, false, true);
        view.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));
        UiTesting::PressKey('C', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return cancelled; }, 30000));
        Pump();

        EXPECT_EQ(ProgressWindowsShown(), shownBefore + 1);
        EXPECT_EQ(seen.phase, "Reading the selection for the clipboard");
        EXPECT_EQ(seen.bytes, "1.0 MiB of 16.0 MiB");
        EXPECT_EQ(seen.percent, 6);
        EXPECT_EQ(clipboard.offers, 1) << "nothing was offered";
        EXPECT_EQ(clipboard.offer.get(), before);
        EXPECT_EQ(clipboard.Form(view.GetClipboardFormat()), binaryBefore);
        EXPECT_EQ(clipboard.Text(), textBefore);
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(0u, static_cast<UINT>(content.size() - 1)));
    });
    EXPECT_TRUE(messages.shown.empty());
}

// Bytes that cannot be read are shown as ?? and the status line names the failure; the view
// and its other bytes stay.
TEST_F(HexViewPanelTest, BytesThatCannotBeReadAreNamedOnTheStatusLine) {
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(64 * 1024));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        // The same file through a source whose reads of its first page fail, as a bad sector's
        // would.
        hexview::HexFileSource::Opening opening = hexview::HexFileSource::Open(
            path.c_str(), [](int fd, void* buffer, std::size_t count, off_t offset) -> ssize_t {
                if (offset < 4096) {
                    errno = EIO;
                    return -1;
                }
                return pread(fd, buffer, count, offset);
            });
        ASSERT_NE(opening.source, nullptr);
        view.SetSource(std::move(opening.source), true);
        const std::string line = "Some bytes of " + path + " could not be read (Input/output error): they are shown as ??.";
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == line; }, 5000))
            << TextOf(d, IDC_PANEL_HELP);
        EXPECT_TRUE(view.HasUnreadableBytes());
        EXPECT_EQ(view.ReadError(), EIO);
        EXPECT_EQ(view.GetLength(), 64u * 1024) << "the view stays on the file";
        const Bytes content = testsupport::PatternBytes(64 * 1024);
        EXPECT_EQ(ShownBytes(view, 4096, 4), Bytes(content.begin() + 4096, content.begin() + 4100));
    });
    EXPECT_TRUE(messages.shown.empty());
}

// A file the view cannot show is followed: once another program makes it showable, it is shown
// from its first byte and the line says so; a folder or a FIFO in its place is not shown, and the
// line gives its reason.
TEST_F(HexViewPanelTest, AFileThatCannotBeShownIsShownOnceItComesBack) {
    const std::string path = folder / "change.bin";
    const Bytes first = testsupport::PatternBytes(20000, 1);
    std::string numbers;  // what seq 1 50 writes
    for (int i = 1; i <= 50; ++i) numbers += std::to_string(i) + "\n";
    const Bytes back(numbers.begin(), numbers.end());
    const auto why = [&](const std::string& reason) { return "The hex view cannot show " + path + ": " + reason; };
    const std::string shownNow = path + " can be shown now: the hex view shows it from its first byte.";
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string line;
        bool shown;
    };
    const auto emptied = [&] { ASSERT_EQ(truncate(path.c_str(), 0), 0); };
    const auto removed = [&] { ASSERT_EQ(unlink(path.c_str()), 0); };
    const auto written = [&] { testsupport::WriteBytes(path, back); };
    const std::vector<std::vector<Step>> sequences = {
        {{"emptied", emptied, why("the file is empty"), false}, {"written again", written, shownNow, true}},
        {{"removed", removed, why("No such file or directory"), false}, {"made again", written, shownNow, true}},
        {{"removed", removed, why("No such file or directory"), false},
         {"a folder in its place", [&] { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }, why("Is a directory"), false},
         {"a FIFO in its place",
          [&] {
              ASSERT_EQ(rmdir(path.c_str()), 0);
              ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
          },
          why("Invalid argument"), false},
         {"a file again",
          [&] {
              ASSERT_EQ(unlink(path.c_str()), 0);
              written();
          },
          shownNow, true}},
    };
    for (const auto& steps : sequences) {
        testsupport::WriteBytes(path, first);
        CExtractDlg dialog;
        dialog.SetStartInputFile(path);
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            auto& view = static_cast<CPanelHexView&>(ViewOf(d));
            Toggle(d);
            ASSERT_EQ(ShownBytes(view), first);
            GoTo(view, "15000");
            ASSERT_GT(view.GetPlace().nTopRow, 0u);
            CWnd* search = d.GetDlgItem(IDC_SEARCH_TEXT);
            search->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == search; }));
            for (const Step& step : steps) {
                step.change();
                EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == step.line; }, 5000))
                    << step.what << ": " << TextOf(d, IDC_PANEL_HELP);
                if (!step.shown) {
                    EXPECT_FALSE(view.HasData()) << step.what;
                    // The search text, disabled, gave the focus to the view: the keys still work.
                    EXPECT_EQ(CWnd::GetFocus(), &view) << step.what;
                    continue;
                }
                EXPECT_EQ(ShownBytes(view), back) << step.what;
                EXPECT_EQ(view.GetPlace().nTopRow, 0u) << step.what;
                EXPECT_EQ(view.GetCaretByte(), 0u) << step.what;
                EXPECT_FALSE(view.HasSelection()) << step.what;
            }
        });
        std::system(("rm -rf '" + path + "'").c_str());
    }
    EXPECT_TRUE(messages.shown.empty());
}

// The status line shows the first that applies: the last command's notice until the user moves,
// the note of an interrupted Cut, why the named file cannot be shown, the caret and the
// selection while a file is shown, and the help text while no file is named.
TEST_F(HexViewPanelTest, TheStatusLineShowsTheFirstOfItsStatesThatApplies) {
    const std::string shown = folder / "shown.bin";
    testsupport::WriteBytes(shown, testsupport::PatternBytes(4096));
    const std::string cut = folder / "cut.bin";
    testsupport::WriteBytes(cut, testsupport::PatternBytes(200000));
    LeaveInterruptedCut(cut);
    const std::string missing = folder / "missing.bin";
    const std::string help =
        "Select input file using [...] button to see its contents here (works only if Hex viewer is open). Files of "
        "any size are shown as they are on the disk.";
    const std::string notFound = "Not found. The next search starts at the top.";
    const std::string note = cut + " has an interrupted Cut beside it (" + CutJournalPath(cut) +
                             "): Proceed asks to complete it first.";
    const std::string reason = "The hex view cannot show " + missing + ": No such file or directory";
    const std::string caretAtNine = "Caret at 0x9 (9)    Selection: 0x0 (0) bytes";

    using Action = std::function<void(CDialog&, CHexEditBase&)>;
    const Action nothing = [](CDialog&, CHexEditBase&) {};
    const auto focus = [](int id) -> Action {
        return [id](CDialog& d, CHexEditBase&) {
            CWnd* control = d.GetDlgItem(id);
            control->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == control; }));
        };
    };
    const Action clickNine = [](CDialog&, CHexEditBase& view) {
        hexviewtest::ClickAt(view, PointOfByte(view, 9));
        ASSERT_TRUE(PumpUntil([&] { return view.GetCaretByte() == 9; }));
    };
    const Action findNothing = [this](CDialog& d, CHexEditBase&) { FindNext(d, "zzz"); };
    const auto then = [](Action a, Action b) -> Action {
        return [a, b](CDialog& d, CHexEditBase& view) {
            a(d, view);
            b(d, view);
        };
    };
    struct Case {
        const char* situation;
        std::string input;
        Action act;
        std::string line;
    };
    const Case cases[] = {
        {"no file named", "", nothing, help},
        {"no file named, the view focused", "", focus(IDC_HEXVIEW), help},
        {"a missing file", missing, nothing, reason},
        {"a missing file, the field left", missing, focus(IDC_START), reason},
        {"a missing file, the view focused", missing, focus(IDC_HEXVIEW), reason},
        {"a file shown, the focus elsewhere", shown, focus(IDC_START), kCaretAtZero},
        {"a file shown, a byte clicked", shown, clickNine, caretAtNine},
        {"a search without a match", shown, findNothing, notFound},
        {"a search without a match, then a click", shown, then(findNothing, clickNine), caretAtNine},
        {"an interrupted Cut", cut, nothing, note},
        {"an interrupted Cut, a byte clicked", cut, clickNine, note},
        {"an interrupted Cut, a search without a match", cut, findNothing, notFound},
        {"an interrupted Cut, a search without a match, then a click", cut, then(findNothing, clickNine), note},
    };
    for (const Case& c : cases) {
        CExtractDlg dialog;
        dialog.SetStartInputFile(c.input);
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            CHexEditBase& view = ViewOf(d);
            Toggle(d);
            c.act(d, view);
            EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_PANEL_HELP) == c.line; }, 3000))
                << c.situation << ": " << TextOf(d, IDC_PANEL_HELP);
            // The line keeps it while nothing else happens.
            Pump();
            EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), c.line) << c.situation;
        });
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Enter in the search text and F3 anywhere in the unfolded panel find the next match and leave
// the focus where it was, so the next press finds the one after; a click on Find next gives the
// focus to the view.
TEST_F(HexViewPanelTest, EnterAndF3FindTheNextMatchAndLeaveTheFocusWhereItWas) {
    const std::string path = folder / "input.bin";
    const std::string data = "abcabcabc";
    testsupport::WriteBytes(path, Bytes(data.begin(), data.end()));
    constexpr UINT kF3 = VK_F1 + 2;
    struct Case {
        const char* how;
        int focusId;
        std::function<void(CDialog&)> press;
        bool viewTakesTheFocus;
    };
    const auto enter = [](CDialog&) { UiTesting::PressKey(VK_RETURN); };
    const auto f3 = [](CDialog&) { UiTesting::PressKey(kF3); };
    const auto click = [](CDialog& d) {
        UiTesting::WaitOutDoubleClick();
        UiTesting::Click(d.GetDlgItem(IDC_FIND_NEXT));
    };
    const Case cases[] = {
        {"Enter in the search text", IDC_SEARCH_TEXT, enter, false},
        {"F3 in the search text", IDC_SEARCH_TEXT, f3, false},
        {"F3 in the view", IDC_HEXVIEW, f3, false},
        {"F3 in the start address", IDC_START, f3, false},
        {"a click on Find next", IDC_SEARCH_TEXT, click, true},
    };
    for (const Case& c : cases) {
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            CHexEditBase& view = ViewOf(d);
            Toggle(d);
            ChooseInput(d, path);
            d.GetDlgItem(IDC_SEARCH_TEXT)->SetWindowText("BC");
            CWnd* control = d.GetDlgItem(c.focusId);
            control->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == control; })) << c.how;
            for (const auto& expected : {std::make_pair(1u, 2u), std::make_pair(4u, 5u), std::make_pair(7u, 8u)}) {
                c.press(d);
                EXPECT_TRUE(PumpUntil([&] { return SelectionOfView::Of(view) == expected; }))
                    << c.how << ": " << expected.first;
                Pump();
                EXPECT_EQ(CWnd::GetFocus(), c.viewTakesTheFocus ? &view : control) << c.how << ": " << expected.first;
            }
        });
    }
    EXPECT_TRUE(messages.shown.empty());
}

// Ctrl+F unfolds the panel and puts the focus into the search text with all of it selected, so
// typing replaces it; Ctrl+A there selects the search text, not the file. F3 does nothing while
// the panel is folded.
TEST_F(HexViewPanelTest, CtrlFPutsTheFocusIntoTheSearchTextWithItsTextSelected) {
    const std::string path = folder / "input.bin";
    const std::string data = "abcabcabc";
    testsupport::WriteBytes(path, Bytes(data.begin(), data.end()));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        CWnd* search = d.GetDlgItem(IDC_SEARCH_TEXT);
        Toggle(d);
        ChooseInput(d, path);
        search->SetWindowText("bc");
        Toggle(d);
        ASSERT_EQ(TextOf(d, IDC_HEXVIEW_TOGGLE), "Hex view >>");
        d.GetDlgItem(IDC_START)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == d.GetDlgItem(IDC_START); }));
        UiTesting::PressKey(VK_F1 + 2);
        Pump();
        EXPECT_FALSE(view.HasSelection()) << "folded: F3 finds nothing";

        UiTesting::PressKey('F', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == search; }));
        EXPECT_EQ(TextOf(d, IDC_HEXVIEW_TOGGLE), "<< Hex view");
        UiTesting::TypeText("ca");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_SEARCH_TEXT) == "ca"; })) << TextOf(d, IDC_SEARCH_TEXT);
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return SelectionOfView::Of(view) == std::make_pair(2u, 3u); }));
        UiTesting::PressKey('A', false, false, true);
        UiTesting::TypeText("b");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_SEARCH_TEXT) == "b"; })) << TextOf(d, IDC_SEARCH_TEXT);
        EXPECT_EQ(SelectionOfView::Of(view), std::make_pair(2u, 3u)) << "Ctrl+A in the search text leaves the view";

        // From the view as well.
        view.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == &view; }));
        UiTesting::PressKey('F', false, false, true);
        ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == search; }));
        UiTesting::TypeText("bc");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_SEARCH_TEXT) == "bc"; })) << TextOf(d, IDC_SEARCH_TEXT);
    });
    EXPECT_TRUE(messages.shown.empty());
}

// Cancel in the progress window stops the search: the line says where, and the next search goes
// on from there (not from the top, nor from where the stopped one began).
TEST_F(HexViewPanelTest, ACancelledSearchSaysWhereItStoppedAndTheNextGoesOnFromThere) {
    const hexview::HexPos size = hexview::HexPos{64} << 30;
    const std::string path = SparseFile("large.img", static_cast<off_t>(size));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& view = static_cast<CPanelHexView&>(ViewOf(d));
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_EQ(view.GetLength(), size);
        bool cancelled = false;
        Watcher cancel([&] {
            ProgressWindowText text;
            if (!ShowingProgressWindow(text)) return false;
            PressProgressWindowCancel();
            cancelled = true;
            return true;
        });
        FindNext(d, "needle");
        ASSERT_TRUE(cancelled);
        const std::string line = TextOf(d, IDC_PANEL_HELP);
        const std::string prefix = "The search was stopped at 0x";
        const std::string suffix = ". The next search goes on from there.";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        ASSERT_GT(line.size(), prefix.size() + suffix.size()) << line;
        ASSERT_EQ(line.substr(line.size() - suffix.size()), suffix) << line;
        const std::string digits = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        const hexview::HexPos stopped = std::stoull(digits, nullptr, 16);
        ASSERT_GT(stopped, 64u);
        ASSERT_LT(stopped, size - 64);
        EXPECT_FALSE(view.HasSelection());

        // A match where the stopped search had been, and one just after where it stopped.
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "needle", 6, 16), 6);
        ASSERT_EQ(pwrite(fd, "needle", 6, static_cast<off_t>(stopped + 5)), 6);
        close(fd);
        FindNext(d, "needle");
        hexview::HexPos first = 0, last = 0;
        ASSERT_TRUE(view.GetSelectionRange(first, last)) << TextOf(d, IDC_PANEL_HELP);
        EXPECT_EQ(first, stopped + 5);
        EXPECT_EQ(last, stopped + 10);
    });
    EXPECT_TRUE(messages.shown.empty());
}

// The panel's rule for bringing a range into sight, over plain numbers: 1000 bytes, 16 a row, 5
// complete rows (63 rows, largest top row 58), or 4 complete rows, or a view lower than a row.
TEST(PanelMiddleRowTest, ARangeOutOfSightLandsOnTheMiddleRowAndOneInSightStays) {
    const hexview::LayoutResult five = hexview::ComputeLayout(hexcases::MultiLineInput(600, 80, 1000));
    const hexview::LayoutResult four = hexview::ComputeLayout(hexcases::MultiLineInput(600, 64, 1000));
    const hexview::LayoutResult low = hexview::ComputeLayout(hexcases::MultiLineInput(600, 10, 1000));
    ASSERT_EQ(five.layout.nFullRows, 5u);
    ASSERT_EQ(four.layout.nFullRows, 4u);
    ASSERT_EQ(low.layout.nFullRows, 0u);
    struct Case {
        const char* what;
        const hexview::LayoutResult& view;
        hexview::HexPos top, first, last;
        bool setTop;
        hexview::HexPos newTop;
    };
    const Case cases[] = {
        {"in the complete rows", five, 0, 40, 40, false, 0},
        {"on the last complete row", five, 3, 112, 127, false, 3},
        {"five rows that fill the complete rows", five, 3, 48, 127, false, 3},
        {"the row below the complete rows", five, 0, 80, 80, true, 3},
        {"two rows, one below", five, 0, 79, 80, true, 3},
        {"above the top row", five, 30, 400, 400, true, 23},
        {"the first row, from below", five, 10, 0, 0, true, 0},
        {"the second row, from below", five, 10, 16, 16, true, 0},
        {"the last byte", five, 0, 999, 999, true, 58},
        {"five rows, partly in sight", five, 0, 48, 127, true, 3},
        {"more rows than fit", five, 0, 100, 300, true, 6},
        {"more rows than fit, the ends turned round", five, 0, 300, 100, true, 6},
        {"more rows than fit, from the top row on", five, 6, 100, 300, true, 6},
        {"four complete rows: the upper middle row", four, 0, 80, 80, true, 4},
        {"lower than a row", low, 0, 40, 40, true, 2},
        {"lower than a row, in sight", low, 2, 40, 40, false, 2},
    };
    for (const Case& c : cases) {
        const hexview::ScrollIntoViewResult result = CPanelHexView::MiddleRowTarget(
            c.first, c.last, c.view.layout, c.top, 0, c.view.nMaxTopRow, c.view.nMaxHorzOffset);
        EXPECT_EQ(result.bSetTopRow, c.setTop) << c.what;
        EXPECT_EQ(result.nTopRow, c.newTop) << c.what;
    }
    // Sideways as the control's ScrollIntoView: 376 pixels of digits in a 200-pixel view.
    const hexview::LayoutResult narrow = hexview::ComputeLayout(hexcases::MultiLineInput(200, 80, 1000));
    for (const hexview::HexPos byte : {hexview::HexPos{2}, hexview::HexPos{10}, hexview::HexPos{15}}) {
        for (const UINT horz : {0u, 100u}) {
            const hexview::ScrollIntoViewResult control =
                hexview::ScrollIntoView(byte, byte, narrow.layout, 0, horz, narrow.nMaxTopRow, narrow.nMaxHorzOffset);
            const hexview::ScrollIntoViewResult panel = CPanelHexView::MiddleRowTarget(
                byte, byte, narrow.layout, 0, horz, narrow.nMaxTopRow, narrow.nMaxHorzOffset);
            EXPECT_EQ(panel.bSetHorzOffset, control.bSetHorzOffset) << byte << " from " << horz;
            EXPECT_EQ(panel.nHorzOffset, control.nHorzOffset) << byte << " from " << horz;
        }
    }
    // Without a layout nothing scrolls.
    EXPECT_FALSE(CPanelHexView::MiddleRowTarget(500, 500, HexLayout{}, 0, 0, 58, 0).bSetTopRow);
}

// A match or a Go to target out of sight lands on the view's middle row, with rows after it in
// sight; one in sight already leaves the view where it is.
TEST_F(HexViewPanelTest, AMatchOrAGoToTargetOutOfSightLandsOnTheMiddleRow) {
    const std::string path = folder / "input.bin";
    Bytes bytes(50000, '.');
    for (const std::size_t at : {30000u, 30040u, 49990u}) bytes[at] = '#';  // one byte: on one row
    testsupport::WriteBytes(path, bytes);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        auto& view = static_cast<CPanelHexView&>(ViewOf(d));
        Toggle(d);
        ChooseInput(d, path);
        const hexview::HexGeometry& geometry = view.GetGeometry();
        const UINT fullRows = geometry.Layout().nFullRows;
        const UINT perRow = geometry.BytesPerRow();
        ASSERT_GE(fullRows, 3u);
        ASSERT_LT(40u, perRow * (fullRows / 2)) << "the second mark is in sight with the first";
        const auto rowInView = [&](hexview::HexPos byte) {
            return static_cast<long long>(byte / perRow) - static_cast<long long>(view.GetState().scroll.topRow);
        };
        const long long middle = (fullRows - 1) / 2;

        FindNext(d, "#");
        ASSERT_EQ(SelectionOfView::Of(view), std::make_pair(30000u, 30000u));
        EXPECT_EQ(rowInView(30000), middle) << "a match out of sight";
        const hexview::HexPos top = view.GetState().scroll.topRow;
        FindNext(d, "#");
        ASSERT_EQ(SelectionOfView::Of(view), std::make_pair(30040u, 30040u));
        EXPECT_EQ(view.GetState().scroll.topRow, top) << "a match in sight";
        FindNext(d, "#");
        ASSERT_EQ(SelectionOfView::Of(view), std::make_pair(49990u, 49990u));
        EXPECT_EQ(view.GetState().scroll.topRow, geometry.MaxTopRow()) << "the last rows: as far as the view scrolls";

        GoTo(view, "1000");
        EXPECT_EQ(rowInView(1000), middle) << "a Go to target out of sight";
        GoTo(view, "0");
        EXPECT_EQ(view.GetState().scroll.topRow, 0u) << "the first row: as far as the view scrolls";
        GoTo(view, std::to_string(perRow));
        EXPECT_EQ(view.GetState().scroll.topRow, 0u) << "a Go to target in sight";
    });
    EXPECT_TRUE(messages.shown.empty());
}

namespace {

// The tooltip of the map's row under a client point, after the pointer moved there.
std::string MapTipAt(CHexEditBase& view, POINT point) {
    view.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    Pump();
    return view.GetMapTip();
}

}  // namespace

TEST_F(HexViewPanelTest, TheMapsTooltipTellsTheRowsBytesWhatTheyAreAndThePieceThere) {
    const std::string path = folder / "halves.bin";
    testsupport::Bytes bytes(2 << 20, 0);
    const testsupport::Bytes random = testsupport::RandomBytes(1 << 20, 9);
    std::copy(random.begin(), random.end(), bytes.begin() + (1 << 20));
    testsupport::WriteBytes(path, bytes);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_TRUE(view.HasData());
        ASSERT_TRUE(view.GetShowMap());
        ASSERT_TRUE(PumpUntil([&] { return view.GetMapPicture().complete; }, 30000));
        const RECT rcMap = view.GetMapRect();
        const UINT rows = static_cast<UINT>(rcMap.bottom - rcMap.top);
        ASSERT_GT(rows, 10u);
        const hexview::MapSlice top = hexview::SliceOfRow(bytes.size(), rows, 0);
        char expected[128];
        std::snprintf(expected, sizeof expected, "Bytes 0x0 to 0x%llx (0 to %llu): constant 0x00",
                      static_cast<unsigned long long>(top.end - 1), static_cast<unsigned long long>(top.end - 1));
        EXPECT_EQ(MapTipAt(view, POINT{rcMap.left + 2, rcMap.top}), expected);
        // A screen reader hears the tooltip as the view's description.
        EXPECT_EQ(GetAccessibleInfo(view.m_hWnd).description, expected);
        const std::string bottom = MapTipAt(view, POINT{rcMap.left + 2, rcMap.bottom - 1});
        EXPECT_NE(bottom.find("entropy 7.9"), std::string::npos) << bottom;
        EXPECT_NE(bottom.find(" bits per byte"), std::string::npos) << bottom;
        EXPECT_EQ(bottom.find("sampled"), std::string::npos) << bottom;
        // A piece there is named with its range; away from the strip there is no tooltip.
        view.SetMapPieces({{0x180000, 0x200000, "gzip"}}, true);
        EXPECT_NE(MapTipAt(view, POINT{rcMap.left + 2, rcMap.bottom - 1}).find("\ngzip: 0x180000 to 0x1fffff"),
                  std::string::npos);
        EXPECT_EQ(MapTipAt(view, POINT{rcMap.left - 40, rcMap.top + 5}), "");
        EXPECT_EQ(GetAccessibleInfo(view.m_hWnd).description, kCaretAtZero);
    });
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(HexViewPanelTest, TheMapStartsAgainWhenTheFileChangesOnTheDisk) {
    const std::string path = folder / "changing.bin";
    testsupport::WriteBytes(path, testsupport::Bytes(1 << 20, 0));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CHexEditBase& view = ViewOf(d);
        Toggle(d);
        ChooseInput(d, path);
        ASSERT_TRUE(PumpUntil([&] { return view.GetMapPicture().complete; }, 30000));
        ASSERT_EQ(view.GetMapPicture().slices.front().constant, 0);
        // Another program writes random bytes over it: the view's look once a second shows the
        // new bytes, and the map follows them.
        testsupport::WriteBytes(path, testsupport::RandomBytes(1 << 20, 4));
        ASSERT_TRUE(PumpUntil(
            [&] {
                const hexview::HexMapWorker::Picture picture = view.GetMapPicture();
                return picture.complete && !picture.slices.empty() && picture.slices.front().constant < 0;
            },
            30000));
        EXPECT_GT(view.GetMapPicture().slices.back().entropy, 7.0f);
    });
}
