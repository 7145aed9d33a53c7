// The dialog's third command, the Insert of a piece file into the input at the start address, as
// a user meets it: its choice and the fields it disables, the piece's label and chooser, the
// question before it with No as the default, its refusals with the focus on the field at fault,
// the view after an Insert into the file it shows, its progress window with Cancel, and the
// question for an interrupted Insert.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "CutJournal.h"
#include "EventLoopWatcher.h"
#include "ExtractDlg.h"
#include "ExtractMessageBoxes.h"
#include "FileDialog.h"
#include "FileRanges.h"
#include "HexEditBase.h"
#include "InsertPiece.h"
#include "Menu.h"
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

int FocusedId() {
    CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

bool IsEnabled(CDialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The input with the piece inserted at `at`.
Bytes Inserted(const Bytes& input, const Bytes& piece, std::size_t at) {
    Bytes result = testsupport::Slice(input, 0, at);
    result.insert(result.end(), piece.begin(), piece.end());
    result.insert(result.end(), input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
    return result;
}

std::string PathOf(HANDLE file) {
    char target[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(file)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

class InsertDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
        m_previousDirectory = here;
        ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(m_previousDirectory.c_str()), 0); }

    // Fills in an Insert of `piece` into `input` at `start`, as a user chooses it.
    void FillInsert(CDialog& d, const std::string& input, const std::string& piece, const std::string& start) {
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(input.c_str());
        d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText(piece.c_str());
        d.GetDlgItem(IDC_START)->SetWindowText(start.c_str());
        UiTesting::Click(d.GetDlgItem(IDC_MODE_INSERT));
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_INSERT); }));
    }

    // Presses Proceed and waits until `count` messages in all have been shown.
    void ProceedAndWaitFor(CDialog& d, std::size_t count) {
        UiTesting::Click(d.GetDlgItem(IDC_PROCEED));
        ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() >= count; }, 60000));
        Pump();
    }

    std::string QuestionText(std::size_t length, const std::string& piece, const std::string& input,
                             const std::string& address) const {
        return "Insert the " + GroupedDecimal(length) + " bytes of " + piece + " into " + input + " at " +
               address + "?";
    }

    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
    testsupport::ScriptedFileDialogs choosers;

private:
    std::string m_previousDirectory;
};

// The letter after '&' in a control's text, lower case; 0 for none.
char MnemonicOf(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
        if (text[i] == '&') ++i;
    }
    return 0;
}

// The third choice stands under Copy and Cut, in their group (Tab stops once on the chosen one),
// with a letter of its own: no other label of the dialog, nor the
// About entry of its menu, nor the piece's label, has it.
TEST_F(InsertDialogTest, TheInsertChoiceHasALetterOfItsOwnAndSitsInTheModeGroup) {
    CExtractDlg dialog;
    testsupport::RecordingPopupMenus menus(0);
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        EXPECT_EQ(TextOf(d, IDC_MODE_INSERT), "I&nsert range from file");
        EXPECT_FALSE(IsChecked(d, IDC_MODE_INSERT));
        EXPECT_EQ(TextOf(d, IDC_OUTPUT_LABEL), "&Output file");
        std::map<char, std::vector<std::string>> letters;
        for (int id = 0; id < 0x10000; ++id) {
            CWnd* control = d.GetDlgItem(id);
            if (control == nullptr) continue;
            std::string text;
            control->GetWindowText(text);
            if (const char letter = MnemonicOf(text)) letters[letter].push_back(text);
        }
        // The labels without an id of their own (IDC_STATIC) are not found by id.
        for (const char* label : {"&Input file", "Start &address", "Find &text:"}) {
            letters[MnemonicOf(label)].push_back(label);
        }
        letters[MnemonicOf("&About Kelto...")].push_back("&About Kelto...");
        EXPECT_EQ(letters['n'], std::vector<std::string>{"I&nsert range from file"});
        EXPECT_EQ(letters['l'], std::vector<std::string>{}) << "the piece's label's letter is free";
        EXPECT_EQ(MnemonicOf("Piece fi&le"), 'l');

        // Alt+N chooses it from anywhere.
        d.GetDlgItem(IDC_START)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return FocusedId() == IDC_START; }));
        UiTesting::PressKey('N', true);
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_INSERT); }));
        EXPECT_FALSE(IsChecked(d, IDC_MODE_COPY));
        EXPECT_EQ(FocusedId(), IDC_MODE_INSERT);
        EXPECT_EQ(TextOf(d, IDC_OUTPUT_LABEL), "Piece fi&le");
        // Tab leaves the group at once: the next stop is the start address.
        UiTesting::PressKey(VK_TAB);
        EXPECT_TRUE(PumpUntil([&] { return FocusedId() == IDC_START; }));
        // Alt+L goes to the piece's field.
        UiTesting::PressKey('L', true);
        EXPECT_TRUE(PumpUntil([&] { return FocusedId() == IDC_OUTPUT_FILE; }));
    });
    EXPECT_TRUE(messages.shown.empty());
}

// While Insert is chosen, the second field is the piece (its label says so) and the end
// address, its two choices and the end pick are disabled; Copy and Cut give them back, with what
// they held.
TEST_F(InsertDialogTest, ChoosingInsertDisablesTheEndAndNamesTheSecondFileThePiece) {
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        d.GetDlgItem(IDC_END)->SetWindowText("0x40");
        const int ends[] = {IDC_END_ADDRESS, IDC_END_OFFSET, IDC_END};
        for (int id : ends) EXPECT_TRUE(IsEnabled(d, id)) << id;
        for (int mode : {IDC_MODE_INSERT, IDC_MODE_COPY, IDC_MODE_INSERT, IDC_MODE_CUT}) {
            UiTesting::Click(d.GetDlgItem(mode));
            ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, mode); })) << mode;
            const bool insert = mode == IDC_MODE_INSERT;
            EXPECT_EQ(TextOf(d, IDC_OUTPUT_LABEL), insert ? "Piece fi&le" : "&Output file") << mode;
            for (int id : ends) EXPECT_EQ(IsEnabled(d, id), !insert) << mode << " " << id;
            EXPECT_TRUE(IsEnabled(d, IDC_OUTPUT_FILE));
            EXPECT_TRUE(IsEnabled(d, IDC_BROWSE_OUTPUT));
            EXPECT_TRUE(IsEnabled(d, IDC_START));
            EXPECT_EQ(TextOf(d, IDC_END), "0x40");
        }
        // Tab passes over the disabled end: from the start address to the end pick's neighbours.
        UiTesting::Click(d.GetDlgItem(IDC_MODE_INSERT));
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_INSERT); }));
        d.GetDlgItem(IDC_START)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return FocusedId() == IDC_START; }));
        for (int step = 0; step < 12; ++step) {
            UiTesting::PressKey(VK_TAB);
            Pump();
            EXPECT_NE(FocusedId(), IDC_END);
            EXPECT_NE(FocusedId(), IDC_END_ADDRESS);
            EXPECT_NE(FocusedId(), IDC_END_OFFSET);
        }
    });
    EXPECT_TRUE(messages.shown.empty());
}

// The end pick writes an end address, which an Insert has not: disabled while Insert is chosen,
// also with a selection in the view.
TEST_F(InsertDialogTest, TheEndPickIsDisabledWhileInsertIsChosen) {
    const std::string input = folder / "input.bin";
    testsupport::WriteBytes(input, testsupport::PatternBytes(100));
    choosers.Choose(input);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
        auto* view = static_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW));
        ASSERT_TRUE(PumpUntil([&] { return view->HasData(); }));
        view->SetFocus();
        UiTesting::PressKey('A', false, false, true);  // Ctrl+A
        ASSERT_TRUE(PumpUntil([&] { return IsEnabled(d, IDC_PICK_END); }));
        UiTesting::Click(d.GetDlgItem(IDC_MODE_INSERT));
        EXPECT_TRUE(PumpUntil([&] { return !IsEnabled(d, IDC_PICK_END); }));
        EXPECT_TRUE(IsEnabled(d, IDC_PICK_START));
        UiTesting::Click(d.GetDlgItem(IDC_MODE_COPY));
        EXPECT_TRUE(PumpUntil([&] { return IsEnabled(d, IDC_PICK_END); }));
    });
}

// The piece is read: its chooser opens an existing file and asks nothing; with Copy or Cut the
// same button names a file to write, as before.
TEST_F(InsertDialogTest, ThePieceChooserOpensAnExistingFile) {
    const std::string piece = folder / "piece.bin";
    testsupport::WriteBytes(piece, testsupport::PatternBytes(10));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        UiTesting::Click(d.GetDlgItem(IDC_MODE_INSERT));
        ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_INSERT); }));
        choosers.Choose(piece);
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_OUTPUT));
        ASSERT_TRUE(PumpUntil([&] { return TextOf(d, IDC_OUTPUT_FILE) == piece; }));
        choosers.Cancel();
        UiTesting::Click(d.GetDlgItem(IDC_MODE_CUT));
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_OUTPUT));
        ASSERT_TRUE(PumpUntil([&] { return choosers.requests.size() == 2; }));
        EXPECT_EQ(TextOf(d, IDC_OUTPUT_FILE), piece);
    });
    ASSERT_EQ(choosers.requests.size(), 2u);
    EXPECT_TRUE(choosers.requests[0].open);
    EXPECT_EQ(choosers.requests[0].flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER));
    EXPECT_EQ(choosers.requests[0].flags & OFN_OVERWRITEPROMPT, 0u);
    EXPECT_EQ(choosers.requests[0].filter, "All Files (*.*)|*.*||");
    EXPECT_EQ(choosers.requests[0].owner, &dialog);
    EXPECT_FALSE(choosers.requests[1].open);
    EXPECT_EQ(choosers.requests[1].flags & OFN_OVERWRITEPROMPT, OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(testsupport::ReadBytes(piece), testsupport::PatternBytes(10));
}

// Enter asks first, with No as the default: Yes inserts and says what went where; a second Enter
// asks again, and its No (the default) changes nothing and leaves the cursor in the start
// address. What End and Offset hold is neither read nor tested.
TEST_F(InsertDialogTest, EnterAsksWithNoAsTheDefaultAndASecondEnterChangesNothing) {
    const Bytes input = testsupport::PatternBytes(1000);
    const Bytes piece = testsupport::PatternBytes(64, 3);
    const std::string in = folder / "input.bin";
    testsupport::WriteBytes(in, input);
    testsupport::WriteBytes(folder / "piece.bin", piece);
    const Bytes inserted = Inserted(input, piece, 0x100);
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        FillInsert(d, in, "piece.bin", "0x100");
        d.GetDlgItem(IDC_END)->SetWindowText("not a number");
        d.GetDlgItem(IDC_START)->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return FocusedId() == IDC_START; }));
        messages.questionAnswer = IDYES;
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() == 2; }));
        EXPECT_EQ(TextOf(d, IDC_OUTPUT_FILE), folder / "piece.bin") << "the completed name";
        // The second Enter, where the first one left the focus.
        messages.questionAnswer = IDNO;
        UiTesting::PressKey(VK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return messages.shown.size() == 3; }));
        Pump();
        // No leaves the cursor in the start address, with its text selected.
        EXPECT_TRUE(PumpUntil([&] { return FocusedId() == IDC_START; }));
        UiTesting::TypeText("7");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(d, IDC_START) == "7"; }));
    });
    ASSERT_EQ(messages.shown.size(), 3u);
    const std::string question = QuestionText(64, folder / "piece.bin", in, "0x100 (256)");
    EXPECT_EQ(messages.shown[0].text, question);
    EXPECT_EQ(messages.shown[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(messages.shown[1].text, "The 64 bytes of " + (folder / "piece.bin") + " were inserted into " + in +
                                          " at 0x100 (256).\nThe bytes that stood there from that address on follow "
                                          "them: the file now holds 1,064 bytes.");
    EXPECT_EQ(messages.shown[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(messages.shown[2].text, question) << "asked again: the piece is still there";
    EXPECT_EQ(messages.shown[2].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Refused);
    EXPECT_EQ(AsString(testsupport::ReadBytes(in)), AsString(inserted));
    EXPECT_EQ(testsupport::ReadBytes(folder / "piece.bin"), piece) << "the piece is only read";
}

// An Insert into the file the view shows: the view shows the file as it now is, the piece at the
// start address, with its place kept, as after a Cut.
TEST_F(InsertDialogTest, AnInsertIntoTheFileShownShowsItAsItNowIs) {
    const Bytes input = testsupport::PatternBytes(3000);
    const Bytes piece = testsupport::PatternBytes(700, 5);
    const std::string in = folder / "input.bin";
    testsupport::WriteBytes(in, input);
    testsupport::WriteBytes(folder / "piece.bin", piece);
    choosers.Choose(in);
    messages.questionAnswer = IDYES;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
        auto* view = static_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW));
        ASSERT_TRUE(PumpUntil([&] { return view->HasData(); }));
        ASSERT_EQ(view->GetLength(), 3000u);
        FillInsert(d, in, "piece.bin", "1500");
        ProceedAndWaitFor(d, 2);
        EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Succeeded);
        ASSERT_EQ(view->GetLength(), 3700u) << "shown as it now is, at once";
        EXPECT_EQ(AsString(ShownBytes(*view)), AsString(Inserted(input, piece, 1500)));
        EXPECT_EQ(view->GetCaretByte(), 0u) << "the caret kept";
        EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), "Caret at 0x0 (0)    Selection: 0x0 (0) bytes");
    });
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].text, QuestionText(700, folder / "piece.bin", in, "0x5dc (1500)"));
    EXPECT_EQ(messages.shown[1].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

// A Cut taken back: the Cut's input, its output as the piece and its start give the file back
// byte for byte; a start equal to the size appends, and an empty input takes a piece at 0.
TEST_F(InsertDialogTest, AnInsertTakesACutBack) {
    const Bytes input = testsupport::PatternBytes(5000);
    const std::string in = folder / "input.bin";
    struct Case {
        const char* start;
        std::size_t at, length;
    };
    const Case cases[] = {{"0", 0, 5000}, {"0x64", 100, 1234}, {"4000", 4000, 1000}};
    messages.questionAnswer = IDYES;
    for (const Case& c : cases) {
        testsupport::WriteBytes(in, input);
        std::remove((folder / "piece.bin").c_str());
        messages.shown.clear();
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(in.c_str());
            d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText("piece.bin");
            d.GetDlgItem(IDC_START)->SetWindowText(c.start);
            d.GetDlgItem(IDC_END)->SetWindowText(std::to_string(c.length).c_str());
            UiTesting::Click(d.GetDlgItem(IDC_MODE_CUT));
            UiTesting::Click(d.GetDlgItem(IDC_END_OFFSET));
            ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_CUT) && IsChecked(d, IDC_END_OFFSET); }));
            ProceedAndWaitFor(d, 1);
            ASSERT_EQ(dialog.LastOutcome().result, ExtractResult::Succeeded) << c.start;
            ASSERT_EQ(testsupport::ReadBytes(in).size(), input.size() - c.length) << c.start;
            UiTesting::Click(d.GetDlgItem(IDC_MODE_INSERT));
            ASSERT_TRUE(PumpUntil([&] { return IsChecked(d, IDC_MODE_INSERT); }));
            ProceedAndWaitFor(d, 3);
            EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Succeeded) << c.start;
        });
        ASSERT_EQ(messages.shown.size(), 3u) << c.start;
        EXPECT_EQ(messages.shown[1].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_EQ(AsString(testsupport::ReadBytes(in)), AsString(input)) << c.start;
    }
}

// Each refusal shows in its box as the Cut's do, and the cursor goes to the field at fault, with
// its text selected; the input is unchanged and nothing is asked.
TEST_F(InsertDialogTest, ARefusalPutsTheCursorInTheFieldAtFault) {
    const Bytes input = testsupport::PatternBytes(100);
    const std::string in = folder / "input.bin";
    const std::string piece = folder / "piece.bin";
    const std::string empty = folder / "empty.bin";
    testsupport::WriteBytes(in, input);
    testsupport::WriteBytes(piece, testsupport::PatternBytes(10, 2));
    testsupport::WriteBytes(empty, Bytes());
    struct Case {
        std::string input, piece, start;
        UINT message;  // 0: a message with values, known by its text's start
        int field;
        std::string textStart = "";
    };
    const std::string unusable = "The piece " + empty + " cannot be inserted: it is ";
    const std::string folderUnusable = "The piece " + folder.Path() + " cannot be inserted: it is ";
    const Case cases[] = {
        {"", piece, "0", IDS_EMPTY_FIELDS, IDC_INPUT_FILE},
        {in, "", "0", IDS_EMPTY_FIELDS, IDC_OUTPUT_FILE},
        {in, piece, "", IDS_EMPTY_FIELDS, IDC_START},
        {in, in, "0", IDS_SAME_FILE, IDC_OUTPUT_FILE},
        {in, "zz", "zz", IDS_INVALID_START, IDC_START},
        {in, piece, "-1", IDS_NEGATIVE_ADDRESS, IDC_START},
        {in, empty, "0", 0, IDC_OUTPUT_FILE, unusable},
        {in, folder.Path(), "0", 0, IDC_OUTPUT_FILE, folderUnusable},
        {in, piece, "101", IDS_START_BEYOND_END, IDC_START},
    };
    messages.questionAnswer = IDYES;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        for (const Case& c : cases) {
            messages.shown.clear();
            FillInsert(d, c.input, c.piece, c.start);
            d.GetDlgItem(IDC_PROCEED)->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return FocusedId() == IDC_PROCEED; }));
            ProceedAndWaitFor(d, 1);
            ASSERT_EQ(messages.Ids(), std::vector<UINT>{c.message}) << c.piece << " " << c.start;
            EXPECT_EQ(messages.shown[0].text.substr(0, c.textStart.size()), c.textStart);
            EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION)) << c.message;
            EXPECT_TRUE(PumpUntil([&] { return FocusedId() == c.field; }))
                << c.message << ": the focus is in " << FocusedId();
            UiTesting::TypeText("7");
            EXPECT_TRUE(PumpUntil([&] { return TextOf(d, c.field) == "7"; })) << c.message << ": selected";
            EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Refused);
        }
    });
    EXPECT_EQ(testsupport::ReadBytes(in), input);
}

// Leaves beside `path` the journal of an Insert of `length` bytes at `start` that a power loss
// ended after its first record, when the file had grown by the piece's length: the file's bytes
// are the original ones, followed by `length` zeros.
void LeaveInterruptedInsert(const std::string& path, const Bytes& original, LONGLONG start, LONGLONG length) {
    Bytes grown = original;
    grown.resize(original.size() + static_cast<std::size_t>(length), 0);
    testsupport::WriteBytes(path, grown);
    const HANDLE input = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    CutJournal journal;
    EXPECT_TRUE(journal.CreateForInsert(path, input, start, length, static_cast<LONGLONG>(original.size()), 65536));
    CloseHandle(input);
}

// An interrupted Insert beside the input is named on the view's line and asked about first, as an
// interrupted Cut is: No leaves everything as it is, with the cursor in the input field; Yes puts
// the file back, the Insert asked for then runs, and the view shows the file as it now is.
TEST_F(InsertDialogTest, AnInterruptedInsertIsAskedAboutFirstAndPutBack) {
    const Bytes original = testsupport::PatternBytes(5000);
    const Bytes piece = testsupport::PatternBytes(300, 8);
    const std::string in = folder / "input.bin";
    testsupport::WriteBytes(folder / "piece.bin", piece);
    const std::string journal = CutJournalPath(in);
    const std::string question = "An Insert into " + in + " was interrupted; its journal " + journal +
                                 " holds what it needs to put the file back as it was.\nDo you want to put it "
                                 "back now? The piece is still whole in its own file.";
    for (const int answer : {IDNO, IDYES}) {
        std::remove(journal.c_str());  // the one No left
        LeaveInterruptedInsert(in, original, 1000, 300);
        const Bytes left = testsupport::ReadBytes(in);
        messages.shown.clear();
        messages.questionAnswer = answer;
        choosers.Choose(in);
        CExtractDlg dialog;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
            UiTesting::Click(d.GetDlgItem(IDC_BROWSE_INPUT));
            auto* view = static_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW));
            ASSERT_TRUE(PumpUntil([&] { return view->HasData(); }));
            EXPECT_EQ(TextOf(d, IDC_PANEL_HELP),
                      in + " has an interrupted Insert beside it (" + journal + "): Proceed asks to put it back first.");
            FillInsert(d, in, "piece.bin", "10");
            d.GetDlgItem(IDC_PROCEED)->SetFocus();
            ProceedAndWaitFor(d, answer == IDNO ? 1 : 4);
            if (answer == IDNO) {
                EXPECT_TRUE(PumpUntil([&] { return FocusedId() == IDC_INPUT_FILE; })) << FocusedId();
                return;
            }
            EXPECT_EQ(AsString(ShownBytes(*view)), AsString(Inserted(original, piece, 10)));
            EXPECT_EQ(TextOf(d, IDC_PANEL_HELP), "Caret at 0x0 (0)    Selection: 0x0 (0) bytes");
        });
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown[0].text, question);
        EXPECT_EQ(messages.shown[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        if (answer == IDNO) {
            EXPECT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(testsupport::ReadBytes(in), left);
            EXPECT_TRUE(testsupport::Exists(journal));
            continue;
        }
        ASSERT_EQ(messages.shown.size(), 4u);
        EXPECT_EQ(messages.shown[1].text, QuestionText(300, folder / "piece.bin", in, "0xa (10)"));
        EXPECT_EQ(messages.shown[2].text, "An interrupted Insert into " + in + " was undone from its journal " +
                                              journal + ": the file is as it was before it.");
        EXPECT_EQ(messages.shown[3].type & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
        EXPECT_EQ(AsString(testsupport::ReadBytes(in)), AsString(Inserted(original, piece, 10)));
        EXPECT_FALSE(testsupport::Exists(journal));
    }
}

// Holds the worker at the `nth` call of `step` on `path` until the window thread releases it.
// Kernel copies and the insert-range call are refused, so that the tail moves up through the
// buffer, in pieces.
class Gate {
public:
    Gate(FileStep step, std::string path, int nth) : m_step(step), m_path(std::move(path)), m_nth(nth) {
        m_previous = SetFileFaultHook([this](FileStep step, HANDLE file, LONGLONG offset, LONGLONG count) {
            if (m_previous) m_previous(step, file, offset, count);
            if (step == FileStep::CopyRange) return ENOSYS;
            if (step == m_step && PathOf(file) == m_path && ++m_count == m_nth) m_gate.Hold();
            return 0;
        });
    }
    ~Gate() {
        m_gate.Release();
        SetFileFaultHook(m_previous);
    }
    bool Holding() { return m_gate.Holding(); }
    void Release() { m_gate.Release(); }

private:
    FileStep m_step;
    std::string m_path;
    int m_nth;
    int m_count = 0;
    WorkerGate m_gate;
    FileFaultHook m_previous;
};

// A long Insert shows the progress window with its phase; Cancel while the tail moves up puts
// the input back as it was, and the message says so.
TEST_F(InsertDialogTest, ALongInsertShowsTheProgressWindowAndCancelPutsTheInputBack) {
    const Bytes input = testsupport::PatternBytes(6u << 20, 4);
    const Bytes piece = testsupport::PatternBytes((1u << 20) + 3, 6);
    const std::string in = folder / "in.bin";
    testsupport::WriteBytes(in, input);
    testsupport::WriteBytes(folder / "piece.bin", piece);
    const LONGLONG previousStretch = SetInsertFlushStretch(1 << 20);
    const bool previousRange = SetInsertRangeAllowed(false);
    Gate moving(FileStep::Write, in, 2);
    ProgressWindowText seen;
    bool cancelled = false;
    Watcher watcher([&] {
        ProgressWindowText text;
        if (!moving.Holding() || !ShowingProgressWindow(text)) return false;
        seen = text;
        PressProgressWindowCancel();
        cancelled = true;
        moving.Release();
        return true;
    });
    const int shownBefore = ProgressWindowsShown();
    messages.questionAnswer = IDYES;
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        FillInsert(d, in, "piece.bin", "1001");
        ProceedAndWaitFor(d, 2);
    });
    SetInsertFlushStretch(previousStretch);
    SetInsertRangeAllowed(previousRange);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ProgressWindowsShown(), shownBefore + 1);
    EXPECT_EQ(dialog.LastOutcome().result, ExtractResult::Interrupted);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, "The input file is as it was before the Insert: no byte of the piece " +
                                          (folder / "piece.bin") + " is in it.");
    EXPECT_EQ(seen.phase, "Moving the bytes from the start address up");
    EXPECT_EQ(seen.bytes, "1.0 MiB of 7.0 MiB") << "the tail and the piece";
    EXPECT_EQ(seen.note, "");
    EXPECT_EQ(AsString(testsupport::ReadBytes(in)), AsString(input));
    EXPECT_FALSE(testsupport::Exists(CutJournalPath(in))) << "no journal left";
}

}  // namespace
