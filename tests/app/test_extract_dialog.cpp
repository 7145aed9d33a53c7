// The main dialog as a user meets it: its state at start, the keys that run and end it, the two
// file choosers, and Proceed with the files it writes and the messages it shows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>


#include "ExtractApp.h"
#include "ExtractDlg.h"
#include "ExtractMessageBoxes.h"
#include "FileDialog.h"
#include "InputFiles.h"
#include "Files.h"
#include "Menu.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiRecorders.h"
#include "UiTesting.h"

namespace {

// The icon of each kind of message, and the three messages that keep icons of their own.
TEST(ExtractMessageBoxTypeTest, EachKindHasItsIcon) {
    // The first five rows take one message of each kind, with the icon that kind gives. The last
    // three pair a kind with an icon that differs from its row above: a RefusedEntry with the
    // hand, a Failure with no icon at all (MB_OK is 0) and a Failure with the exclamation mark.
    // They pass only if the id takes part in the choice as well as the kind.
    const struct {
        UINT id;
        MessageKind kind;
        UINT type;
    } cases[] = {
        {IDS_INVALID_START, MessageKind::RefusedEntry, MB_ICONEXCLAMATION},
        {IDS_RANGE_BEYOND_END, MessageKind::Warning, MB_ICONEXCLAMATION},
        {IDS_INPUT_FILE_FAILED, MessageKind::Failure, MB_ICONHAND},
        {IDS_COPY_SUCCEEDED, MessageKind::Success, MB_ICONINFORMATION},
        {IDS_REPLACE_OUTPUT, MessageKind::Question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2},
        {IDS_NO_SPACE_ON_TARGET, MessageKind::RefusedEntry, MB_ICONHAND},
        {IDS_NOT_ENOUGH_MEMORY, MessageKind::Failure, MB_OK},
        {IDS_NO_ROOM_FOR_TAIL, MessageKind::Failure, MB_ICONEXCLAMATION},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractMessageBoxType(ExtractMessage{c.id, {}, c.kind}), c.type) << c.id;
    }
}

using testsupport::Bytes;
using UiTesting::IsChecked;
using UiTesting::Pump;
using UiTesting::PumpUntil;
using UiTesting::TextOf;

// Writes straight into the control, so neither the focus nor the keyboard takes part. The id must
// belong to a control of this dialog, since the pointer from GetDlgItem is used unchecked.
void SetText(CDialog& dialog, int id, const std::string& text) {
    dialog.GetDlgItem(id)->SetWindowText(text.c_str());
}

// Gives 0 while no window has the focus, so a PumpUntil that polls for a control id simply keeps
// waiting through a moment without focus instead of following a null pointer.
int FocusedId() {
    CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

// googletest builds a new fixture for each test, so the folder, the recorded messages and the
// scripted choosers start fresh. The current directory belongs to the whole process, though, and
// has to be put back by hand. Tests typically drive a CExtractDlg inside RunModal and check files
// and recorded messages after it returns, when the dialog has ended.
class ExtractDialogTest : public ::testing::Test {
protected:
    // The old directory is stored before the change, because TearDown has nothing else to go back
    // to. If getcwd fails, the assertion leaves here and the test body is skipped, but TearDown
    // still runs.
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
        m_previousDirectory = here;
        // Bare file names are completed with the current directory.
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time the folder object goes away, and the next test starts from the usual
    // directory.
    void TearDown() override { EXPECT_EQ(chdir(m_previousDirectory.c_str()), 0); }

    // Clicks a button and waits until the command it runs has shown a message box.
    void ClickAndWaitForMessage(CDialog& dialog, int id) {
        // The count is taken before the click, so messages left from earlier steps do not satisfy
        // the wait. The comparison is "greater than" because one command may show several boxes,
        // such as a question followed by a result. A failed assertion here returns from this
        // helper alone, and the caller's code goes on.
        const std::size_t before = messages.shown.size();
        UiTesting::Click(dialog.GetDlgItem(id));
        ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() > before; })) << "button " << id;
    }

    // Lets a test compare number, order and identity of the messages in one expectation. The
    // success message of a Copy has the id 0 in this list, which is why such tests compare its
    // text instead.
    std::vector<UINT> MessageIds() const { return messages.Ids(); }

    // Tests index and clear the recorded messages directly. The answer given to a question is set
    // through questionAnswer, and a chooser's answer has to be queued with Choose or Cancel before
    // the button that opens it is clicked.
    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
    testsupport::ScriptedFileDialogs choosers;

private:
    std::string m_previousDirectory;
};

// The menu recorder is declared outside RunModal because its items are examined after the dialog
// has ended. It is given 0 where other tests give the id of the entry to pick, so opening the
// system menu here leads to no command.
TEST_F(ExtractDialogTest, StartsWithTheFocusInTheInputFileAndTheFirstChoices) {
    CExtractDlg dialog;
    testsupport::RecordingPopupMenus menus(0);
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // Checked first, before any key is sent, since it concerns where the dialog itself puts
        // the focus. The keyboard test further down relies on it: it starts typing the input path
        // without choosing a field.
        EXPECT_EQ(FocusedId(), IDC_INPUT_FILE);
        EXPECT_TRUE(IsChecked(d, IDC_MODE_COPY));
        EXPECT_FALSE(IsChecked(d, IDC_MODE_CUT));
        EXPECT_TRUE(IsChecked(d, IDC_END_ADDRESS));
        EXPECT_FALSE(IsChecked(d, IDC_END_OFFSET));
        for (int id : {IDC_INPUT_FILE, IDC_OUTPUT_FILE, IDC_START, IDC_END, IDC_HEXVIEW, IDC_SEARCH_TEXT}) {
            EXPECT_EQ(TextOf(d, id), "") << id;
        }
        std::string caption;
        d.GetWindowText(caption);
        EXPECT_EQ(caption, "Kelto");
        EXPECT_EQ(d.GetIcon(TRUE), LoadIcon(IDR_MAINFRAME));
        EXPECT_EQ(d.GetIcon(FALSE), LoadIcon(IDR_MAINFRAME));
        EXPECT_EQ(static_cast<CButton*>(d.GetDlgItem(IDC_PICK_START))->GetIcon(), LoadIcon(IDI_HAND_LEFT));
        EXPECT_EQ(static_cast<CButton*>(d.GetDlgItem(IDC_PICK_END))->GetIcon(), LoadIcon(IDI_HAND_RIGHT));
        EXPECT_EQ(UiTesting::HintOf(d.GetDlgItem(IDC_PICK_START)),
                  "Pick current selection start position in HexView as a start address");
        EXPECT_EQ(UiTesting::HintOf(d.GetDlgItem(IDC_PICK_END)),
                  "Pick current selection start position in HexView as an end address");
        // Enter in a dialog goes to the default button. With Proceed as the default and no IDOK
        // control present, Enter in an edit runs Proceed rather than closing the dialog.
        EXPECT_EQ(d.GetDefID(), static_cast<UINT>(IDC_PROCEED));
        EXPECT_EQ(d.GetDlgItem(IDOK), nullptr);

        // The second argument holds Alt down, so this is Alt+Space, the standard key for the
        // system menu. It comes last because the menu's contents are recorded when it is shown.
        UiTesting::PressKey(VK_SPACE, true);
        EXPECT_TRUE(PumpUntil([&] { return menus.shown == 1; }));
    });
    // The system menu ends with a separator and the About entry.
    ASSERT_GE(menus.items.size(), 2u);
    // The size assertion above guards this index: with fewer than two items the unsigned
    // subtraction would wrap round to a huge number.
    const CMenu::Item& separator = menus.items[menus.items.size() - 2];
    const CMenu::Item& about = menus.items.back();
    EXPECT_TRUE(separator.flags & MF_SEPARATOR);
    EXPECT_EQ(about.id, static_cast<UINT>(IDM_ABOUTBOX));
    EXPECT_EQ(about.text, "&About Kelto...");
    EXPECT_TRUE(messages.shown.empty());
}

// Ways that end in a key or a click share one loop. The menu's Close entry needs a recorder that
// picks SC_CLOSE, so it has a block of its own.
TEST_F(ExtractDialogTest, EscTheCloseButtonTheCloseBoxAndTheMenusCloseEndTheDialog) {
    const std::vector<std::pair<const char*, std::function<void(CDialog&)>>> ways = {
        {"Esc", [](CDialog&) { UiTesting::PressKey(VK_ESCAPE); }},
        {"Close button", [](CDialog& d) { UiTesting::Click(d.GetDlgItem(IDCANCEL)); }},
        {"close box", [](CDialog& d) { UiTesting::ClickCloseBox(&d); }},
        {"Esc in an edit with text", [](CDialog& d) {
             // Esc is sent while an edit holds fresh text and the focus, to show that the edit
             // does not keep the key for itself and that typed values do not hold the dialog open.
             d.GetDlgItem(IDC_START)->SetFocus();
             UiTesting::TypeText("12");
             UiTesting::PressKey(VK_ESCAPE);
         }},
    };
    for (const auto& way : ways) {
        // A new dialog is made for each way, because the one before has already ended.
        CExtractDlg dialog;
        const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
            way.second(d);
            // The outcome of this wait is not asserted here. If the dialog were still running when
            // the time is up, RunModal would not return IDCANCEL and the check after it would name
            // the way that failed.
            PumpUntil([&] { return !UiTesting::IsRunning(d); }, 2000);
        });
        EXPECT_EQ(result, IDCANCEL) << way.first;
    }
    {
        CExtractDlg dialog;
        testsupport::RecordingPopupMenus menus(SC_CLOSE);
        EXPECT_EQ(UiTesting::RunModal(dialog, [](CDialog& d) {
                      RECT client;
                      d.GetClientRect(&client);
                      // The point must lie on the dialog itself and not on a control, so it is
                      // taken in the middle of the lowest strip. The bottom of a client rectangle
                      // is exclusive: with a height of 300 the last row is 299 and the click lands
                      // on 298. The last argument makes it a right click.
                      UiTesting::ClickAt(&d, POINT{client.right / 2, client.bottom - 2}, true);
                      PumpUntil([&] { return !UiTesting::IsRunning(d); }, 2000);
                  }),
                  IDCANCEL);
        EXPECT_EQ(menus.shown, 1);
    }
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ExtractDialogTest, EnterInTheEditsRunsProceed) {
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        for (int id : {IDC_INPUT_FILE, IDC_OUTPUT_FILE, IDC_START, IDC_END}) {
            // The focus has to be set again on each round, because refusing an empty request moves
            // it to the first empty field, here the input file. The key goes to whatever has the
            // focus, hence the wait before it is pressed.
            d.GetDlgItem(id)->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return FocusedId() == id; }));
            const std::size_t before = messages.shown.size();
            UiTesting::PressKey(VK_RETURN);
            // Exactly one more message is expected, so an Enter that ran Proceed twice would fail
            // if both boxes had arrived. The dialog must also survive the key, as a refusal leaves
            // the user to correct the entry.
            ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() == before + 1; })) << id;
            EXPECT_TRUE(UiTesting::IsRunning(d));
        }
    });
    // With every field empty, Proceed refuses the request.
    EXPECT_EQ(MessageIds(), std::vector<UINT>(4, IDS_EMPTY_FIELDS));
}

// Uses the keyboard alone, so it also pins down the tab order and the access key of the start
// address. A control added between these fields would send the text to the wrong place and fail
// the test.
TEST_F(ExtractDialogTest, ProceedCopiesTheRangeTypedOnTheKeyboard) {
    const Bytes input = testsupport::PatternBytes(4096);
    testsupport::WriteBytes(folder / "input.bin", input);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        UiTesting::TypeText(folder / "input.bin");
        UiTesting::PressKey(VK_TAB);  // to "..."
        UiTesting::PressKey(VK_TAB);
        UiTesting::TypeText(folder / "copy.bin");
        UiTesting::PressKey('A', true);  // Alt+A: "Start &address"
        UiTesting::TypeText("0x10");
        UiTesting::PressKey(VK_TAB);  // the chosen "End address", the group's one stop
        UiTesting::PressKey(VK_TAB);
        UiTesting::TypeText("0x1f");
        // Waiting for the last typed character shows that the earlier keys have been handled too,
        // before Enter sends the request.
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_END) == "0x1f"; }));
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
        EXPECT_EQ(TextOf(d, IDC_INPUT_FILE), folder / "input.bin");
    });
    ASSERT_EQ(MessageIds(), std::vector<UINT>{0});
    EXPECT_EQ(messages.shown[0].text,
              "The range was successfuly copied to file " + (folder / "copy.bin"));
    EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    // The end address is included in the range: 0x10 to 0x1f is 16 to 31, which makes 31 - 16 + 1
    // = 16 bytes from position 16.
    EXPECT_EQ(testsupport::ReadBytes(folder / "copy.bin"), testsupport::Slice(input, 16, 16));
    EXPECT_EQ(testsupport::ReadBytes(folder / "input.bin"), input);
}

// With the offset chosen, the second number is a length and not an address: start 100 and offset
// 50 take the bytes 100 to 149. Read as an end address, 50 would lie below the start.
TEST_F(ExtractDialogTest, ProceedCutsByOffsetAndShowsTheCompletedOutputName) {
    const Bytes input = testsupport::PatternBytes(1000);
    testsupport::WriteBytes(folder / "input.bin", input);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        SetText(d, IDC_INPUT_FILE, folder / "input.bin");
        SetText(d, IDC_OUTPUT_FILE, "piece.bin");
        SetText(d, IDC_START, "100");
        SetText(d, IDC_END, "50");
        UiTesting::Click(d.GetDlgItem(IDC_MODE_CUT));
        UiTesting::Click(d.GetDlgItem(IDC_END_OFFSET));
        // Both choices must have taken effect before Proceed is clicked, since they decide how the
        // two numbers are read and whether the input is changed.
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_CUT) && IsChecked(d, IDC_END_OFFSET); }));
        ClickAndWaitForMessage(d, IDC_PROCEED);
        // The bare name was completed with the current directory, which the fixture set to its
        // folder, and the full path is written back into the field.
        EXPECT_EQ(TextOf(d, IDC_OUTPUT_FILE), folder / "piece.bin");
        EXPECT_TRUE(IsChecked(d, IDC_MODE_CUT));
    });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The range was successfuly cut to file " + (folder / "piece.bin"));
    EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Succeeded);
    EXPECT_EQ(testsupport::ReadBytes(folder / "piece.bin"), testsupport::Slice(input, 100, 50));
    // What stays in the input is the part before the range, 0 to 99, joined to the part after it,
    // 150 to 999: 100 + 850 = 950 bytes.
    Bytes rest = testsupport::Slice(input, 0, 100);
    const Bytes tail = testsupport::Slice(input, 150, 850);
    rest.insert(rest.end(), tail.begin(), tail.end());
    EXPECT_EQ(testsupport::ReadBytes(folder / "input.bin"), rest);
}

// One dialog takes the whole table in turn, so the test also shows that a refusal leaves it usable
// for the next request. The last row, a folder given as the output, is a failure to open and has
// the hand instead of the exclamation mark.
TEST_F(ExtractDialogTest, ProceedShowsEachRefusalInItsMessageBox) {
    const Bytes input = testsupport::PatternBytes(100);
    testsupport::WriteBytes(folder / "input.bin", input);
    struct Case {
        const char* input;
        const char* output;
        const char* start;
        const char* end;
        UINT message;
        UINT icon;
    };
    // The rows keep bare pointers into this string, so it must outlive the table and stay
    // unchanged.
    const std::string in = folder / "input.bin";
    // The input holds 100 bytes, so its last address is 99 and a start of 200 lies beyond the end.
    // In the row with 5 and 4 both addresses exist in the file, which leaves their order as the
    // reason for the refusal.
    const Case cases[] = {
        {"", "out.bin", "0", "1", IDS_EMPTY_FIELDS, MB_ICONEXCLAMATION},
        {in.c_str(), in.c_str(), "0", "1", IDS_SAME_FILE, MB_ICONEXCLAMATION},
        {in.c_str(), "out.bin", "zz", "1", IDS_INVALID_START, MB_ICONEXCLAMATION},
        {in.c_str(), "out.bin", "5", "4", IDS_END_BELOW_START, MB_ICONEXCLAMATION},
        {in.c_str(), "out.bin", "200", "300", IDS_START_BEYOND_END, MB_ICONEXCLAMATION},
        {in.c_str(), folder.Path().c_str(), "0", "1", IDS_OPEN_OUTPUT_FAILED, MB_ICONHAND},
    };
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        for (const Case& c : cases) {
            messages.shown.clear();
            SetText(d, IDC_INPUT_FILE, c.input);
            SetText(d, IDC_OUTPUT_FILE, c.output);
            SetText(d, IDC_START, c.start);
            SetText(d, IDC_END, c.end);
            ClickAndWaitForMessage(d, IDC_PROCEED);
            // The helper returns at the first message. Handling what is still queued gives an
            // unwanted second box the chance to appear before the ids are compared.
            Pump();
            ASSERT_EQ(MessageIds(), std::vector<UINT>{c.message}) << c.start << " " << c.end;
            EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, c.icon) << c.message;
            EXPECT_TRUE(UiTesting::IsRunning(d));
        }
    });
    EXPECT_EQ(testsupport::ReadBytes(folder / "input.bin"), input);
}

// Fills in the request as a user types it: input, output, Copy or Cut, start and end address.
void FillRequest(CDialog& d, const std::string& input, const std::string& output, bool cut, const char* start,
                 const char* end) {
    // The choice between end address and offset is left as it is, so a caller that wants an offset
    // clicks that button itself. The other fields are rewritten in full, which matters to tests
    // that reuse one dialog after typing over a field.
    SetText(d, IDC_INPUT_FILE, input);
    SetText(d, IDC_OUTPUT_FILE, output);
    SetText(d, IDC_START, start);
    SetText(d, IDC_END, end);
    UiTesting::Click(d.GetDlgItem(cut ? IDC_MODE_CUT : IDC_MODE_COPY));
    ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, cut ? IDC_MODE_CUT : IDC_MODE_COPY); }));
}

// The question before an existing output is replaced: its text, and that it is a question with No
// as the default.
void ExpectReplaceQuestion(const testsupport::ShownMessage& shown, const std::string& path, const char* size) {
    // The size is passed as the text to be shown, with its thousands separators, for example
    // "13,600" for 13600 bytes.
    EXPECT_EQ(shown.text, "The output file " + path + " already exists and holds " + size +
                              " bytes.\nDo you want to replace it? Its bytes will be lost.");
    // The whole type is compared, not just the icon: with Yes and No as the buttons, MB_DEFBUTTON2
    // makes No the one that a stray Enter chooses.
    EXPECT_EQ(shown.type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

// A request that will be refused is refused at once: into an output that holds bytes, whose
// replacement would be asked about, no question box comes first, even one that would be
// answered Yes. Start 99999 on a 12,800-byte input is the start beyond the end.
TEST_F(ExtractDialogTest, ProceedRefusesWithoutAskingFirst) {
    const Bytes input = testsupport::PatternBytes(12800);
    const Bytes earlier = testsupport::PatternBytes(3000, 5);
    const std::string in = folder / "input.bin";
    const std::string out = folder / "output.bin";
    const std::string shared = folder / "shared.bin";
    const std::string linked = folder / "linked.bin";
    testsupport::WriteBytes(in, input);
    testsupport::WriteBytes(linked, input);
    // A symbolic link takes the name that a Cut from linked.bin needs for its journal. The link is
    // created without its target, notes.txt, so the name is taken by the link alone.
    ASSERT_EQ(symlink("notes.txt", (linked + ".kelto-journal").c_str()), 0);
    testsupport::WriteBytes(out, earlier);
    testsupport::WriteBytes(shared, earlier);
    // The mode given when a file is created is reduced by the process's umask, while chmod sets it
    // exactly. The output is thereby writable by everyone, which is what the Cut into it is
    // refused for.
    ASSERT_EQ(chmod(shared.c_str(), 0666), 0);
    const std::vector<std::string> journalName = {linked, linked + ".kelto-journal", "a symbolic link"};
    // Input and output are references to the strings above, so those must stay alive and unchanged
    // while the table is in use.
    struct Case {
        const std::string& input;
        const std::string& output;
        bool cut;
        const char* start;
        const char* end;
        std::vector<ExtractMessage> shown;
    };
    // The input holds the addresses 0 to 12799, so 12800 is the first start that is too high. The
    // last two rows ask for ranges that exist, 12000 to 12799 and 100 to 149, so that the shared
    // output and the taken journal name are the reasons for refusal.
    const Case cases[] = {
        {in, out, false, "99999", "100000", {{IDS_START_BEYOND_END, {}, MessageKind::RefusedEntry}}},
        {in, out, true, "12800", "12800", {{IDS_START_BEYOND_END, {}, MessageKind::RefusedEntry}}},
        {in, shared, true, "12000", "12799", {{IDS_CUT_INTO_SHARED_OUTPUT, {shared}, MessageKind::RefusedEntry}}},
        {linked, out, true, "100", "149",
         {{IDS_JOURNAL_UNTRUSTED, journalName, MessageKind::Warning},
          {IDS_CUT_JOURNAL_NAME_TAKEN, journalName, MessageKind::RefusedEntry}}},
    };
    // With Yes as the answer, a question shown by mistake would not stop the command by itself,
    // and it would appear as an additional message in the comparison below.
    messages.questionAnswer = IDYES;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        for (const Case& c : cases) {
            messages.shown.clear();
            FillRequest(d, c.input, c.output, c.cut, c.start, c.end);
            ClickAndWaitForMessage(d, IDC_PROCEED);
            // ClickAndWaitForMessage is satisfied by one message, but the journal case shows a
            // warning and then the refusal. This waits for the full number, and the Pump after it
            // lets any surplus box arrive.
            ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() >= c.shown.size(); })) << c.start;
            Pump();
            ASSERT_EQ(messages.shown.size(), c.shown.size()) << c.start;
            for (std::size_t i = 0; i < c.shown.size(); ++i) {
                EXPECT_EQ(messages.shown[i].text, c.shown[i].Text()) << c.start;
                // The expected messages are warnings and refused entries, so a box with Yes and No
                // buttons cannot match the type worked out for them.
                EXPECT_EQ(messages.shown[i].type, ExtractMessageBoxType(c.shown[i])) << "no question: " << c.start;
            }
            EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Refused) << c.start;
        }
    });
    EXPECT_EQ(testsupport::ReadBytes(out), earlier);
    EXPECT_EQ(testsupport::ReadBytes(shared), earlier);
    EXPECT_EQ(testsupport::ReadBytes(in), input);
    EXPECT_EQ(testsupport::ReadBytes(linked), input);
}

// After No to a question: the focus in the field the question named, with all of its text
// selected, so that typing replaces it.
void ExpectFocusedWithItsTextSelected(CDialog& d, int id, const std::string& what) {
    // Typing one character tests the selection: if the text was selected, the field holds just
    // "7", otherwise the old text is still there beside it. The "7" remains in the field
    // afterwards, so a caller that goes on with the same dialog has to fill it in again.
    EXPECT_TRUE(PumpUntil([&] { return FocusedId() == id; })) << what << ": the focus is in " << FocusedId();
    UiTesting::TypeText("7");
    EXPECT_TRUE(PumpUntil([&] { return TextOf(d, id) == "7"; })) << what << ": " << TextOf(d, id);
}

// A refusal that one field caused puts the cursor in that field, with its text selected, as No
// to a question does.
TEST_F(ExtractDialogTest, ARefusalPutsTheCursorInTheFieldAtFault) {
    const Bytes input = testsupport::PatternBytes(100);
    const std::string in = folder / "input.bin";
    testsupport::WriteBytes(in, input);
    struct Case {
        std::string input, output;
        bool cut;
        const char *start, *end;
        UINT message;
        int field;
    };
    // Each row has one field at fault. For 1 and -1 the start is valid and the cursor goes to the
    // end; for 5 and 4 the end is blamed for the order; for 200 and 300 on 100 bytes it is the
    // start, although the end is too high as well. An input equal to the output is blamed on the
    // output.
    const Case cases[] = {
        {"", "out.bin", false, "0", "1", IDS_EMPTY_FIELDS, IDC_INPUT_FILE},
        {in, "", false, "0", "1", IDS_EMPTY_FIELDS, IDC_OUTPUT_FILE},
        {in, "out.bin", true, "", "1", IDS_EMPTY_FIELDS, IDC_START},
        {in, "out.bin", false, "0", "", IDS_EMPTY_FIELDS, IDC_END},
        {in, in, true, "0", "1", IDS_SAME_FILE, IDC_OUTPUT_FILE},
        {in, "out.bin", false, "zz", "1", IDS_INVALID_START, IDC_START},
        {in, "out.bin", false, "0", "zz", IDS_INVALID_END, IDC_END},
        {in, "out.bin", true, "-1", "1", IDS_NEGATIVE_ADDRESS, IDC_START},
        {in, "out.bin", true, "1", "-1", IDS_NEGATIVE_ADDRESS, IDC_END},
        {in, "out.bin", false, "5", "4", IDS_END_BELOW_START, IDC_END},
        {in, "out.bin", true, "200", "300", IDS_START_BEYOND_END, IDC_START},
        {in, "/dev/null", true, "0", "1", IDS_CUT_INTO_DEVICE, IDC_OUTPUT_FILE},
    };
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        for (const Case& c : cases) {
            messages.shown.clear();
            FillRequest(d, c.input, c.output, c.cut, c.start, c.end);
            // The focus is first moved to a control that no row expects, so finding it in the
            // field later proves that the refusal put it there.
            d.GetDlgItem(IDC_PROCEED)->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return FocusedId() == IDC_PROCEED; }));
            ClickAndWaitForMessage(d, IDC_PROCEED);
            Pump();
            ASSERT_EQ(MessageIds(), std::vector<UINT>{c.message}) << c.start << " " << c.end;
            ExpectFocusedWithItsTextSelected(d, c.field, c.start + std::string(" ") + c.end);
        }
    });
    EXPECT_EQ(testsupport::ReadBytes(in), input);
    // The bare output name would have been completed with the fixture's folder, so this is where a
    // refused request would have left a file.
    EXPECT_FALSE(testsupport::Exists(folder / "out.bin"));
}

// A Cut into a file system kept in memory from a disk is asked about first, No by default.
TEST_F(ExtractDialogTest, ProceedAsksBeforeACutIntoMemory) {
    testsupport::TempFolder memory("/dev/shm");
    // The question concerns bytes that leave a disk for memory, so both sides matter: the output
    // folder must be on tmpfs and the input folder must not be on a memory file system, which the
    // empty name stands for. On a machine arranged differently the test is skipped rather than
    // failed.
    if (MemoryFileSystemName(memory.Path()) != "tmpfs" || !MemoryFileSystemName(folder.Path()).empty()) {
        GTEST_SKIP() << "needs /dev/shm on tmpfs and /tmp on a disk";
    }
    const Bytes input = testsupport::PatternBytes(100);
    for (const int answer : {IDNO, IDYES}) {
        const std::string in = folder / "input.bin";
        const std::string out = memory / "output.bin";
        // Both files are put back for each answer. The output is removed so that the question
        // about replacing an existing file cannot join the one under test; a missing file makes
        // remove fail, which does not matter here.
        testsupport::WriteBytes(in, input);
        std::remove(out.c_str());
        messages.shown.clear();
        messages.questionAnswer = answer;
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            FillRequest(d, in, out, true, "10", "19");
            ClickAndWaitForMessage(d, IDC_PROCEED);
            Pump();
            if (answer == IDNO) ExpectFocusedWithItsTextSelected(d, IDC_OUTPUT_FILE, "No to a Cut into memory");
        });
        // After Yes the question is followed by the success message, which makes two; after No the
        // question stands alone.
        ASSERT_EQ(messages.shown.size(), answer == IDYES ? 2u : 1u);
        EXPECT_EQ(messages.shown[0].text,
                  "The output file " + out + " lies on a file system kept in memory (tmpfs). The range that leaves "
                  "the input file would exist only in memory until the output is copied elsewhere: a power loss or "
                  "a restart would lose it.\nDo you want to cut it there?");
        EXPECT_EQ(messages.shown[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer == IDNO) {
            EXPECT_FALSE(testsupport::Exists(out));
            EXPECT_EQ(testsupport::ReadBytes(in), input);
        } else {
            // The addresses 10 to 19 include both ends, so ten bytes move to the output and 90 of
            // the 100 stay in the input.
            EXPECT_EQ(testsupport::ReadBytes(out), testsupport::Slice(input, 10, 10));
            EXPECT_EQ(testsupport::ReadBytes(in).size(), 90u);
        }
    }
}

// The question depends on the output holding bytes, not on Copy or Cut, and not on the file merely
// existing. Each case therefore sets up its own files and dialog and derives from its flags
// whether a question is due and whether the command runs.
TEST_F(ExtractDialogTest, ProceedAsksBeforeReplacingAnOutputThatHoldsBytes) {
    const Bytes input = testsupport::PatternBytes(100);
    const Bytes earlier = testsupport::PatternBytes(13600, 7);
    struct Case {
        const char* name;
        bool cut;
        bool exists;
        bool empty;
        int answer;
    };
    // The three cases without a question have No as their answer on purpose: a question shown by
    // mistake would be declined, and the missing output would give it away.
    const Case cases[] = {
        {"Copy, No", false, true, false, IDNO},   {"Copy, Yes", false, true, false, IDYES},
        {"Cut, No", true, true, false, IDNO},     {"Cut, Yes", true, true, false, IDYES},
        {"Copy, new", false, false, false, IDNO}, {"Cut, new", true, false, false, IDNO},
        {"Cut, empty", true, true, true, IDNO},
    };
    for (const Case& c : cases) {
        const std::string in = folder / "input.bin";
        const std::string out = folder / "output.bin";
        testsupport::WriteBytes(in, input);
        std::remove(out.c_str());
        if (c.exists) testsupport::WriteBytes(out, c.empty ? Bytes() : earlier);
        messages.shown.clear();
        messages.questionAnswer = c.answer;
        CExtractDlg dialog;
        // For "Cut, empty" the file exists but holds nothing, so asked is false, ran is true and
        // one message is expected. For "Copy, No" asked is true and ran is false, again one
        // message, and "Copy, Yes" gives two: the question and the success.
        const bool asked = c.exists && !c.empty;
        const bool ran = !asked || c.answer == IDYES;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            FillRequest(d, in, out, c.cut, "10", "19");
            ClickAndWaitForMessage(d, IDC_PROCEED);
            Pump();
            if (!ran) ExpectFocusedWithItsTextSelected(d, IDC_OUTPUT_FILE, c.name);
        });
        ASSERT_EQ(messages.shown.size(), asked && ran ? 2u : 1u) << c.name;
        if (asked) ExpectReplaceQuestion(messages.shown[0], out, "13,600");
        if (!ran) {
            EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Refused) << c.name;
            // After No, the earlier bytes are still in the output and the input is whole, even
            // where the request was a Cut.
            EXPECT_EQ(testsupport::ReadBytes(out), earlier) << c.name;
            EXPECT_EQ(testsupport::ReadBytes(in), input) << c.name;
            continue;
        }
        EXPECT_EQ(messages.shown.back().type & MB_ICONMASK, MB_ICONINFORMATION) << c.name;
        EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Succeeded) << c.name;
        EXPECT_EQ(testsupport::ReadBytes(out), testsupport::Slice(input, 10, 10)) << c.name;
        EXPECT_EQ(testsupport::ReadBytes(in).size(), c.cut ? 90u : 100u) << c.name;
    }
}

// Return after a Cut closes its message and leaves the focus on Proceed; a second Return meets the
// question, whose default No keeps the first Cut's range in the output.
TEST_F(ExtractDialogTest, ASecondReturnAfterACutStopsAtTheQuestion) {
    const Bytes input = testsupport::PatternBytes(1000);
    testsupport::WriteBytes(folder / "input.bin", input);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // The range 100 to 163 holds 64 bytes, the size that the question quotes later.
        FillRequest(d, folder / "input.bin", "piece.bin", true, "100", "163");
        d.GetDlgItem(IDC_START)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return FocusedId() == IDC_START; }));
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() == 1; }));
        // The second Return is aimed at Proceed explicitly, so this step does not depend on where
        // the first command left the focus.
        d.GetDlgItem(IDC_PROCEED)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return FocusedId() == IDC_PROCEED; }));
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() == 2; }));
        Pump();
    });
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, "The range was successfuly cut to file " + (folder / "piece.bin"));
    ExpectReplaceQuestion(messages.shown[1], folder / "piece.bin", "64");
    // questionAnswer is left at its starting value in this test, and the Refused outcome shows
    // that the question was answered with No.
    EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Refused);
    EXPECT_EQ(testsupport::ReadBytes(folder / "piece.bin"), testsupport::Slice(input, 100, 64));
    // One Cut leaves 936 bytes. A second one of the same range would have taken another 64 from
    // the input and replaced the first piece in the output.
    EXPECT_EQ(testsupport::ReadBytes(folder / "input.bin").size(), 1000u - 64u);
}

// The output chooser asks before it lets an existing file be chosen; Proceed then does not ask
// again, once. Another file typed into the field is asked about.
TEST_F(ExtractDialogTest, TheChooserConfirmedOutputIsNotAskedAboutAgainOnce) {
    const Bytes input = testsupport::PatternBytes(100);
    testsupport::WriteBytes(folder / "input.bin", input);
    const std::string out = folder / "chosen.bin";
    testsupport::WriteBytes(out, testsupport::PatternBytes(64, 3));
    testsupport::WriteBytes(folder / "typed.bin", testsupport::PatternBytes(5, 4));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        FillRequest(d, folder / "input.bin", "", false, "0", "9");
        // The answer is queued before the click, because the chooser takes it as soon as it opens.
        choosers.Choose(out);
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_OUTPUT));
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_OUTPUT_FILE) == out; }));
        ClickAndWaitForMessage(d, IDC_PROCEED);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, MB_ICONINFORMATION) << "no question";
        // The confirmation covered that command: the range it wrote is asked about.
        ClickAndWaitForMessage(d, IDC_PROCEED);
        ASSERT_EQ(messages.shown.size(), 2u);
        // The first Copy replaced the 64 bytes of the chosen file with the addresses 0 to 9, so
        // the question now speaks of 10.
        ExpectReplaceQuestion(messages.shown[1], out, "10");
        // The confirmation is the chosen file's only: another one typed over it is asked about.
        choosers.Choose(out);
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_OUTPUT));
        // The field already holds this path, so waiting for its text would succeed before the
        // chooser had run. The number of requests shows that it was really opened a second time.
        ASSERT_TRUE(PumpUntil([&] { return choosers.requests.size() == 2; }));
        SetText(d, IDC_OUTPUT_FILE, "typed.bin");
        ClickAndWaitForMessage(d, IDC_PROCEED);
        ASSERT_EQ(messages.shown.size(), 3u);
        ExpectReplaceQuestion(messages.shown[2], folder / "typed.bin", "5");
    });
    EXPECT_EQ(testsupport::ReadBytes(out), testsupport::Slice(input, 0, 10));
    // The question about the typed file was answered with No, so its five bytes are unchanged.
    EXPECT_EQ(testsupport::ReadBytes(folder / "typed.bin"), testsupport::PatternBytes(5, 4));
}

// A Cut never goes into a device, which would keep nothing of the range; a Copy may.
TEST_F(ExtractDialogTest, ACutIntoADeviceIsRefusedACopyIntoItWorks) {
    const Bytes input = testsupport::PatternBytes(100);
    testsupport::WriteBytes(folder / "input.bin", input);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // The range covers the whole input, so a Cut that was carried out would leave none of its
        // 100 bytes behind. The unchanged input at the end shows that the refusal came first.
        FillRequest(d, folder / "input.bin", "/dev/null", true, "0", "99");
        ClickAndWaitForMessage(d, IDC_PROCEED);
        FillRequest(d, folder / "input.bin", "/dev/null", false, "0", "99");
        ClickAndWaitForMessage(d, IDC_PROCEED);
    });
    // Two messages for two commands means that the Copy into the device asked no question about
    // replacing it.
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].stringId, static_cast<UINT>(IDS_CUT_INTO_DEVICE));
    EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(messages.shown[1].text, "The range was successfuly copied to file /dev/null");
    EXPECT_EQ(testsupport::ReadBytes(folder / "input.bin"), input);
}

// An address with text after its number is asked about, with No as the default: No changes
// nothing, Yes goes on with the number as read.
TEST_F(ExtractDialogTest, AnAddressWithTextAfterItsNumberIsAskedAbout) {
    const Bytes input = testsupport::PatternBytes(1000);
    testsupport::WriteBytes(folder / "input.bin", input);
    struct Case {
        const char* start;
        const char* end;
        bool offset;
        const char* question;
        int answer;
        int field;           // where No leaves the focus
        int enterIn = 0;     // Enter in this field instead of a click on Proceed
    };
    // The third character of "0x1O0" is the digit 1 and the fourth is the letter O, where reading
    // stops with the value 1. In the last three rows both addresses have such text; the start is
    // asked about first and No ends the command there. Enter pressed in the End field gives the
    // same result, with the focus moved to Start.
    const Case cases[] = {
        {"0x1O0", "0x1f", false, "Start address '0x1O0' is read as 0x1 (1). Go on?", IDNO, IDC_START},
        {"0x1O0", "0x1f", false, "Start address '0x1O0' is read as 0x1 (1). Go on?", IDYES, 0},
        {"1", "30l", true, "Offset '30l' is read as 30. Go on?", IDYES, 0},
        {"1", "30l", true, "Offset '30l' is read as 30. Go on?", IDNO, IDC_END},
        {"1", "3O", false, "End address '3O' is read as 3. Go on?", IDNO, IDC_END},
        {"0x1O0", "3O", false, "Start address '0x1O0' is read as 0x1 (1). Go on?", IDNO, IDC_START},
        {"0x1O0", "3O", false, "Start address '0x1O0' is read as 0x1 (1). Go on?", IDNO, IDC_START, IDC_START},
        {"0x1O0", "3O", false, "Start address '0x1O0' is read as 0x1 (1). Go on?", IDNO, IDC_START, IDC_END},
    };
    for (const Case& c : cases) {
        // The output of an earlier Yes is removed, otherwise the next case would also be asked
        // about replacing it.
        std::remove((folder / "piece.bin").c_str());
        messages.shown.clear();
        messages.questionAnswer = c.answer;
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            FillRequest(d, folder / "input.bin", "piece.bin", false, c.start, c.end);
            // FillRequest does not touch this choice, and a new dialog starts with the end address
            // chosen, so a click is needed for offsets alone. The wait below holds at once in the
            // other cases.
            if (c.offset) UiTesting::Click(d.GetDlgItem(IDC_END_OFFSET));
            ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_END_OFFSET) == c.offset; }));
            if (c.enterIn != 0) {
                d.GetDlgItem(c.enterIn)->SetFocus();
                ASSERT_TRUE(PumpUntil([&] { return FocusedId() == c.enterIn; }));
                UiTesting::PressKey(VK_RETURN);
                ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
            } else {
                ClickAndWaitForMessage(d, IDC_PROCEED);
            }
            Pump();
            if (c.answer == IDNO) ExpectFocusedWithItsTextSelected(d, c.field, c.question);
        });
        ASSERT_FALSE(messages.shown.empty()) << c.question;
        EXPECT_EQ(messages.shown[0].text, c.question);
        EXPECT_EQ(messages.shown[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (c.answer == IDNO) {
            EXPECT_EQ(messages.shown.size(), 1u) << c.question;
            EXPECT_FALSE(testsupport::Exists(folder / "piece.bin")) << c.question;
        } else {
            EXPECT_EQ(messages.shown.back().type & MB_ICONMASK, MB_ICONINFORMATION) << c.question;
            // Both kinds start at address 1. An offset of 30 gives 30 bytes, and the end address
            // 0x1f gives 31 - 1 + 1 = 31 bytes, which happens to equal the end address itself.
            const std::size_t length = c.offset ? 30 : 0x1f;
            EXPECT_EQ(testsupport::ReadBytes(folder / "piece.bin"), testsupport::Slice(input, 1, length)) << c.question;
        }
    }
}

// A file-system failure's box names the file and the system's reason below its own message.
TEST_F(ExtractDialogTest, AFailureBoxNamesTheFileAndTheSystemsReason) {
    testsupport::WriteBytes(folder / "input.bin", testsupport::PatternBytes(100));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // The three requests fail at different points: the output's folder is missing, then the
        // input file is missing, then an address cannot be read. The first two reach the file
        // system and have a reason to report, while the last is refused for its text and leaves
        // the detail empty.
        FillRequest(d, folder / "input.bin", folder / "no-such-folder/out.bin", false, "0", "9");
        ClickAndWaitForMessage(d, IDC_PROCEED);
        FillRequest(d, folder / "missing.bin", "out.bin", false, "0", "9");
        ClickAndWaitForMessage(d, IDC_PROCEED);
        FillRequest(d, folder / "input.bin", "out.bin", false, "zz", "9");  // a refusal: no reason
        ClickAndWaitForMessage(d, IDC_PROCEED);
    });
    ASSERT_EQ(messages.shown.size(), 3u);
    EXPECT_EQ(messages.shown[0].stringId, static_cast<UINT>(IDS_OPEN_OUTPUT_FAILED));
    EXPECT_EQ(messages.shown[0].detail, folder / "no-such-folder/out.bin" + ": No such file or directory");
    EXPECT_EQ(messages.shown[1].stringId, static_cast<UINT>(IDS_OPEN_INPUT_FAILED));
    EXPECT_EQ(messages.shown[1].detail, folder / "missing.bin" + ": No such file or directory");
    EXPECT_EQ(messages.shown[2].stringId, static_cast<UINT>(IDS_INVALID_START));
    EXPECT_EQ(messages.shown[2].detail, "");
}

// What the user typed besides the input path, as the dialog shows it.
struct OtherValues {
    // The input path is left out because the chooser is meant to change that field; everything
    // here must stay as typed while it does.
    std::string output, start, end;
    bool cut, offset;
    bool operator==(const OtherValues& other) const {
        return output == other.output && start == other.start && end == other.end &&
               cut == other.cut && offset == other.offset;
    }
};

OtherValues ReadOtherValues(CDialog& d) {
    // The values fill the struct by position, so their order must follow the members: output,
    // start, end, cut, offset. Two of the same type exchanged here would still compile.
    return {TextOf(d, IDC_OUTPUT_FILE), TextOf(d, IDC_START), TextOf(d, IDC_END),
            IsChecked(d, IDC_MODE_CUT), IsChecked(d, IDC_END_OFFSET)};
}

TEST_F(ExtractDialogTest, TheInputChooserRefusesEmptyAndUnopenableFilesAndKeepsTheOtherValues) {
    // Another user of the locked file holds it without sharing.
    const InputFiles files(folder, 10);
    // These refer to strings inside files, which therefore has to live until the end of the test,
    // as the locked file has to stay held for as long as the steps run.
    const std::string &good = files.good, &other = files.other, &empty = files.empty,
                      &locked = files.locked;

    struct Step {
        std::string answer;  // empty: the chooser is cancelled
        std::vector<UINT> messages;
        std::string inputShown;
    };
    // The steps build on one another in a single dialog. A refused or cancelled choice keeps the
    // last accepted path: empty at first, then good through five further attempts, until other is
    // accepted. Reordering the rows changes what inputShown must be.
    const Step steps[] = {
        {"", {}, ""},
        {empty, {IDS_ZERO_SIZED_FILE}, ""},
        {good, {}, good},
        {empty, {IDS_ZERO_SIZED_FILE}, good},
        {locked, {IDS_OPEN_INPUT_FAILED}, good},
        {folder / "missing.bin", {IDS_OPEN_INPUT_FAILED}, good},
        {folder.Path(), {IDS_OPEN_INPUT_FAILED}, good},
        {"", {}, good},
        {other, {}, other},
    };
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        SetText(d, IDC_OUTPUT_FILE, "typed-output.bin");
        SetText(d, IDC_START, "0x20");
        SetText(d, IDC_END, "7");
        static_cast<CButton*>(d.GetDlgItem(IDC_MODE_CUT))->SetCheck(BST_CHECKED);
        static_cast<CButton*>(d.GetDlgItem(IDC_END_OFFSET))->SetCheck(BST_CHECKED);
        // The state is read back from the dialog after it has been set, so the steps are compared
        // with what the controls really showed.
        const OtherValues typed = ReadOtherValues(d);
        for (const Step& step : steps) {
            messages.shown.clear();
            if (step.answer.empty()) {
                choosers.Cancel();
            } else {
                choosers.Choose(step.answer);
            }
            // A cancelled chooser changes no text and shows no message, so the count of requests
            // is the one sign that the click has been handled.
            const std::size_t asked = choosers.requests.size();
            UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
            ASSERT_TRUE(PumpUntil([&] { return choosers.requests.size() == asked + 1; }));
            Pump();
            EXPECT_EQ(MessageIds(), step.messages) << step.answer;
            for (const testsupport::ShownMessage& shown : messages.shown) {
                EXPECT_EQ(shown.type, MB_OK) << "shown with the exclamation icon";
            }
            EXPECT_EQ(TextOf(d, IDC_INPUT_FILE), step.inputShown) << step.answer;
            EXPECT_TRUE(ReadOtherValues(d) == typed) << step.answer;
        }
    });
    // The checks cover the requests of all steps, so they also show that a path accepted earlier
    // is not offered as the file name when the chooser opens again.
    for (const FileDialogRequest& request : choosers.requests) {
        EXPECT_TRUE(request.open);
        EXPECT_EQ(request.defaultExtension, "*.*");
        EXPECT_EQ(request.fileName, "");
        EXPECT_EQ(request.flags, 0x00080006u);
        EXPECT_EQ(request.filter, "All Files (*.*)|*.*||");
        EXPECT_EQ(request.owner, &dialog);
    }
    // The output name was typed but Proceed was not run, so choosing an input must not create the
    // file.
    EXPECT_FALSE(testsupport::Exists(folder / "typed-output.bin"));
}

TEST_F(ExtractDialogTest, TheOutputChooserTouchesNothingUntilProceed) {
    const std::string existing = folder / "existing.bin";
    const Bytes content = testsupport::PatternBytes(64);
    testsupport::WriteBytes(existing, content);
    // Taken before the dialog opens, to be compared with a second reading after it. Equal content
    // alone would not reveal a file that was rewritten with the same bytes.
    struct stat before {};
    ASSERT_EQ(stat(existing.c_str(), &before), 0);

    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        SetText(d, IDC_INPUT_FILE, "typed-input.bin");
        SetText(d, IDC_START, "1");
        SetText(d, IDC_END, "0x2");
        // Written out by hand rather than read from the dialog, so it also pins the starting
        // choices, Copy and end address. The output is empty because the first chooser is
        // cancelled.
        const OtherValues typed{"", "1", "0x2", false, false};
        choosers.Cancel();
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_OUTPUT));
        ASSERT_TRUE(PumpUntil([&] { return choosers.requests.size() == 1; }));
        EXPECT_TRUE(ReadOtherValues(d) == typed);
        EXPECT_EQ(TextOf(d, IDC_INPUT_FILE), "typed-input.bin");

        choosers.Choose(existing);
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_OUTPUT));
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_OUTPUT_FILE) == existing; }));
        EXPECT_EQ(TextOf(d, IDC_INPUT_FILE), "typed-input.bin");
        EXPECT_EQ(TextOf(d, IDC_START), "1");
        EXPECT_EQ(TextOf(d, IDC_END), "0x2");
    });
    ASSERT_EQ(choosers.requests.size(), 2u);
    for (const FileDialogRequest& request : choosers.requests) {
        EXPECT_FALSE(request.open);
        // Checked apart from the full value below so that a failure names the bit that matters:
        // the chooser's own prompt is what lets Proceed skip its question once.
        EXPECT_EQ(request.flags & OFN_OVERWRITEPROMPT, OFN_OVERWRITEPROMPT) << "asks before replacing";
        EXPECT_EQ(request.flags, 0x00000006u);
        EXPECT_EQ(request.filter, "All Files (*.*)|*.*||");
    }
    struct stat after {};
    ASSERT_EQ(stat(existing.c_str(), &after), 0);
    EXPECT_EQ(testsupport::ReadBytes(existing), content);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The nanoseconds are compared too, since the whole test can run within one second and a
    // rewrite might leave the seconds equal.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(messages.shown.empty());
}

// What the About box showed when it opened on top of the main dialog.
struct AboutSeen {
    // Stays 0 if no dialog opens, which is how a test tells that a command opened nothing.
    int count = 0;
    UINT templateId = 0;
    std::string caption;
    bool onTop = false;
};

// The next dialog that opens is noted and closed with Esc.
void NoteAndCloseNextDialog(AboutSeen& seen, CDialog& beneath) {
    // Both objects are captured by reference and used when the next dialog opens, so they must
    // live until then. The call has to come before the key or command that opens the box, because
    // a modal dialog would otherwise run with nothing to close it.
    UiTesting::OnNextModalDialog([&seen, &beneath](CDialog& about) {
        ++seen.count;
        seen.templateId = about.GetTemplateID();
        about.GetWindowText(seen.caption);
        // True if the main dialog is still running beneath and the dialog noted is a different
        // one, which rules out having caught the main dialog itself.
        seen.onTop = UiTesting::IsRunning(beneath) && &about != &beneath;
        UiTesting::PressKey(VK_ESCAPE);
    });
}

TEST_F(ExtractDialogTest, TheAboutEntryOpensTheAboutBoxAndKeepsTheDialogAndItsValues) {
    const std::vector<std::pair<const char*, std::function<void(CDialog&)>>> ways = {
        {"right-click", [](CDialog& d) {
             RECT client;
             d.GetClientRect(&client);
             UiTesting::ClickAt(&d, POINT{client.right / 2, client.bottom - 2}, true);
         }},
        {"Alt+Space", [](CDialog&) { UiTesting::PressKey(VK_SPACE, true); }},
    };
    for (const auto& way : ways) {
        CExtractDlg dialog;
        // The recorder picks the About entry from whichever menu is shown, so a right click and
        // Alt+Space lead to the same command.
        testsupport::RecordingPopupMenus menus(IDM_ABOUTBOX);
        AboutSeen about;
        const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
            SetText(d, IDC_START, "0x40");
            NoteAndCloseNextDialog(about, d);
            way.second(d);
            ASSERT_TRUE(PumpUntil([&] { return about.count == 1; })) << way.first;
            Pump();
            EXPECT_TRUE(UiTesting::IsRunning(d));
            EXPECT_EQ(TextOf(d, IDC_START), "0x40");
        });
        // Nothing in the test closes the main dialog, so the result is IDABORT. IDCANCEL here
        // would mean that the Esc meant for the About box had ended the main dialog as well.
        EXPECT_EQ(result, IDABORT) << way.first;
        EXPECT_EQ(menus.shown, 1) << way.first;
        EXPECT_EQ(about.templateId, static_cast<UINT>(IDD_ABOUTBOX)) << way.first;
        EXPECT_EQ(about.caption, "About Kelto...") << way.first;
        EXPECT_TRUE(about.onTop) << way.first;
    }
    EXPECT_TRUE(messages.shown.empty());
}

// F1 reaches the About box whichever control has the focus, the hex view included, which asks
// for every key; no menu shows.
TEST_F(ExtractDialogTest, F1OpensTheAboutBoxFromAnyControl) {
    const std::string input = folder / "input.bin";
    testsupport::WriteBytes(input, testsupport::PatternBytes(100));
    choosers.Choose(input);
    CExtractDlg dialog;
    testsupport::RecordingPopupMenus menus(IDM_ABOUTBOX);
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // The view is switched on and an input chosen, and the wait below lasts until the view
        // holds data, so that F1 is tried on a hex view that is really in use.
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
        CWnd* view = d.GetDlgItem(IDC_HEXVIEW);
        ASSERT_TRUE(PumpUntil([&] { return static_cast<CHexEditBase*>(view)->HasData(); }));
        for (int id : {IDC_INPUT_FILE, IDC_START, IDC_PROCEED, IDC_HEXVIEW}) {
            CWnd* control = d.GetDlgItem(id);
            control->SetFocus();
            // The window pointers are compared, which proves that this very control has the focus
            // before the key is sent. Without the wait F1 could reach the control of the previous
            // round.
            ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == control; })) << id;
            AboutSeen about;
            NoteAndCloseNextDialog(about, d);
            UiTesting::PressKey(VK_F1);
            ASSERT_TRUE(PumpUntil([&] { return about.count == 1; })) << "focus in " << id;
            EXPECT_EQ(about.caption, "About Kelto...") << id;
            EXPECT_TRUE(about.onTop) << id;
            Pump();
            EXPECT_TRUE(UiTesting::IsRunning(d));
        }
    });
    // The recorder would have picked the About entry from a menu, so a count of 0 shows that F1
    // opens the box without passing through one.
    EXPECT_EQ(menus.shown, 0);
    EXPECT_TRUE(messages.shown.empty());
}

// Masking the low four bits turns 0x10, 0x17 and 0x1F all into 0x10, which opens the box. 0x0F
// becomes 0 and 0x20 stays as it is, so the two values just outside the range open nothing.
TEST_F(ExtractDialogTest, SystemCommands16To31OpenTheAboutBox) {
    // The system keeps the low four bits of a system command for itself.
    const std::pair<UINT, bool> commands[] = {
        {0x0F, false}, {0x20, false}, {0x10, true}, {0x17, true}, {0x1F, true},
    };
    // A command that opens nothing leaves its watcher waiting; the next one replaces it.
    AboutSeen seen[sizeof(commands) / sizeof(commands[0])];
    // The records are declared before the dialog and outlive it, because a watcher that was not
    // used still refers to its own entry. Separate entries also keep the counts of the commands
    // apart.
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        for (std::size_t i = 0; i < sizeof(commands) / sizeof(commands[0]); ++i) {
            NoteAndCloseNextDialog(seen[i], d);
            // SendMessage returns when the command has been handled, so a box that opens has
            // already been noted and told to close by then. The Pump after it clears what is left
            // in the queue before the next command.
            d.SendMessage(WM_SYSCOMMAND, commands[i].first, 0);
            Pump();
            EXPECT_EQ(seen[i].count, commands[i].second ? 1 : 0) << commands[i].first;
            if (commands[i].second) {
                EXPECT_EQ(seen[i].templateId, static_cast<UINT>(IDD_ABOUTBOX));
            }
            EXPECT_TRUE(UiTesting::IsRunning(d)) << commands[i].first;
        }
    });
}

TEST_F(ExtractDialogTest, TheApplicationRunsTheDialogAndEndsTheProgram) {
    CWnd* mainWindow = nullptr;
    std::string caption;
    // Set up before InitInstance is called, because that call runs the dialog and does not return
    // until the Esc sent here has ended it.
    UiTesting::OnNextModalDialog([&](CDialog& d) {
        mainWindow = AfxGetMainWnd();
        // The main window is read while the dialog is open, as the application's main window is
        // expected to be the dialog itself.
        EXPECT_EQ(mainWindow, &d);
        d.GetWindowText(caption);
        UiTesting::PressKey(VK_ESCAPE);
    });
    // In MFC a FALSE from InitInstance ends the program without entering the message loop, which
    // suits an application whose whole life is one modal dialog.
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_NE(mainWindow, nullptr);
    EXPECT_EQ(caption, "Kelto");
    EXPECT_STREQ(theApp.m_pszAppName, "test_app");
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
