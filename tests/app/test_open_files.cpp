// Files that reach the main dialog without its choosers: the one named on kelto's command line,
// and files dropped from a file manager onto the input or the output field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"
#include "ExtractApp.h"
#include "ExtractDlg.h"
#include "HexEditBase.h"
#include "InputFiles.h"
#include "PanelHexView.h"
#include "ShownBytes.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiRecorders.h"
#include "UiTesting.h"

namespace {

using Action = KeltoCommandLine::Action;
using UiTesting::Pump;
using UiTesting::TextOf;

// Every field's text and both radio choices, in one line for comparisons.
std::string AllValues(CDialog& d) {
    // Each text is followed by a bar, and two digits close the line: cut mode, then end offset.
    // With only an end of 12 typed and neither of those buttons checked, the result is "|||12|00".
    std::string values;
    for (int id : {IDC_INPUT_FILE, IDC_OUTPUT_FILE, IDC_START, IDC_END}) values += TextOf(d, id) + "|";
    // One button stands for each pair, so a 0 says only that this button is not checked.
    for (int id : {IDC_MODE_CUT, IDC_END_OFFSET}) {
        values += static_cast<CButton*>(d.GetDlgItem(id))->GetCheck() == BST_CHECKED ? "1" : "0";
    }
    return values;
}

// A point inside a control, in the control's own client coordinates.
POINT InsideOf(CWnd* control) {
    // A client rectangle starts at 0,0, so half of right and bottom is the middle of the control.
    RECT client;
    control->GetClientRect(&client);
    return POINT{client.right / 2, client.bottom / 2};
}

// The dialog must already have its window, and IDC_HEXVIEW must be a CHexEditBase; the cast result
// is used without a test.
CHexEditBase& ViewOf(CDialog& d) { return *dynamic_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW)); }

TEST(KeltoCommandLineTest, ReadsOneFileTheOptionsAndTheUsageErrors) {
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        std::string fileName;
        std::string problem;
        // The range's fields as "output|mode|start|end|end kind", and whether --start was given.
        std::string fields = "|0|||0";
        bool range = false;
    };
    const Case cases[] = {
        {{}, Action::RunDialog, "", ""},
        {{"firmware.img"}, Action::RunDialog, "firmware.img", ""},
        {{"/data/with space.bin"}, Action::RunDialog, "/data/with space.bin", ""},
        {{"-"}, Action::RunDialog, "-", ""},
        {{"--", "--help"}, Action::RunDialog, "--help", ""},
        {{"--", "-x.bin"}, Action::RunDialog, "-x.bin", ""},
        {{"--help"}, Action::ShowHelp, "", ""},
        {{"in.bin", "--version"}, Action::ShowVersion, "", ""},
        {{"a.bin", "b.bin"}, Action::UsageError, "", "expected at most one FILE"},
        {{"--", "a.bin", "--"}, Action::UsageError, "", "expected at most one FILE"},
        {{"-x"}, Action::UsageError, "", "unknown option -x"},
        {{"--display=:1"}, Action::UsageError, "", "unknown option --display=:1"},
        // A range at start: the values go to the fields as typed, checked only by Proceed.
        {{"in.bin", "--start", "0x200"}, Action::RunDialog, "in.bin", "", "|0|0x200||0", true},
        {{"--start", "16", "--end", "0x2f", "in.bin"}, Action::RunDialog, "in.bin", "", "|0|16|0x2f|0", true},
        {{"in.bin", "--start", "0x10", "--offset", "512", "--cut", "--output", "out.bin"}, Action::RunDialog, "in.bin", "",
         "out.bin|1|0x10|512|1", true},
        {{"in.bin", "--start", "0x1O0", "--end", "-5"}, Action::RunDialog, "in.bin", "", "|0|0x1O0|-5|0", true},
        {{"in.bin", "--start"}, Action::UsageError, "", "--start needs an address"},
        {{"in.bin", "--start", "0", "--offset"}, Action::UsageError, "", "--offset needs a length"},
        {{"in.bin", "--start", "0", "--end", "9", "--offset", "4"}, Action::UsageError, "",
         "--end and --offset exclude each other"},
        {{"in.bin", "--end", "9"}, Action::UsageError, "", "--end needs --start"},
        {{"in.bin", "--cut"}, Action::UsageError, "", "--cut needs --start"},
        {{"in.bin", "--output", "out.bin"}, Action::UsageError, "", "--output needs --start"},
        {{"--start", "0"}, Action::UsageError, "", "--start needs a FILE"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"kelto"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const KeltoCommandLine parsed = ParseKeltoCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string described;
        for (const char* argument : c.arguments) described += std::string(argument) + " ";
        EXPECT_EQ(parsed.action, c.action) << described;
        EXPECT_EQ(parsed.problem, c.problem) << described;
        if (parsed.action != Action::RunDialog) continue;
        const RangeRequest& f = parsed.fields;
        EXPECT_EQ(f.m_strInputFile, c.fileName) << described;
        EXPECT_EQ(f.m_strOutputFile + "|" + std::to_string(f.m_nMode) + "|" + f.m_strStart + "|" + f.m_strEnd + "|" +
                      std::to_string(f.m_nEndKind),
                  c.fields)
            << described;
        EXPECT_EQ(parsed.rangeGiven, c.range) << described;
    }
}

class OpenFilesTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
    testsupport::ScriptedFileDialogs choosers;
};

TEST_F(OpenFilesTest, TheFileNamedOnTheCommandLineFillsTheInputFieldAsTyped) {
    // Not checked and not loaded before Proceed: a missing or empty file shows no message.
    const std::string empty = folder / "empty.bin";
    testsupport::WriteBytes(empty, {});
    for (const std::string& name : {folder / "input.bin", empty, std::string("relative name.bin")}) {
        std::string shown = "(no dialog)";
        UiTesting::OnNextModalDialog([&](CDialog& d) {
            shown = TextOf(d, IDC_INPUT_FILE);
            EXPECT_EQ(AllValues(d), shown + "||||00");
            UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
            Pump();
            EXPECT_FALSE(ViewOf(d).HasData());
            UiTesting::PressKey(VK_ESCAPE);
        });
        theApp.m_startFields = RangeRequest();
        theApp.m_startFields.m_strInputFile = name;
        EXPECT_FALSE(theApp.InitInstance());
        theApp.m_startFields = RangeRequest();
        EXPECT_EQ(shown, name);
    }
    EXPECT_TRUE(messages.shown.empty());
}

// kelto FILE --start ...: the dialog opens unfolded on the file, with the range selected and
// in sight, the caret on the start, and the focus in the view, so that Enter runs nothing;
// values that are no range of the file leave the fields as typed and select nothing.
TEST_F(OpenFilesTest, ARangeGivenAtStartIsSelectedInTheViewAndRunsNothing) {
    const std::string input = folder / "input.bin";
    const std::size_t size = 0x3000;
    testsupport::WriteBytes(input, testsupport::RandomBytes(size, 3));
    struct Case {
        std::string start, end;
        int endKind;
        // The selection's first and last byte, or -1 for none but the caret's byte; the caret.
        long first, last, caret;
    };
    const Case cases[] = {
        {"0x2000", "0x2fff", kEndAddress, 0x2000, 0x2fff, 0x2000},
        {"8192", "16", kEndOffset, 8192, 8207, 8192},
        {"0x10", "", kEndAddress, 0x10, 0x10, 0x10},   // the start alone: the caret there
        {"0x2fff", "1", kEndOffset, 0x2fff, 0x2fff, 0x2fff},
        {"0x3000", "", kEndAddress, -1, -1, 0},         // at the file's end
        {"0x10", "0x3000", kEndAddress, -1, -1, 0},     // past the end
        {"0x10", "0x8", kEndAddress, -1, -1, 0},        // before the start
        {"0x10", "0", kEndOffset, -1, -1, 0},           // an empty range
        {"0x10", "0x2ff1", kEndOffset, -1, -1, 0},      // one byte too long
        {"0x1O0", "0x20", kEndAddress, -1, -1, 0},      // text after the number
        {"ten", "", kEndAddress, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const std::string described = c.start + " " + c.end + " " + std::to_string(c.endKind);
        bool ran = false;
        UiTesting::OnNextModalDialog([&](CDialog& d) {
            ran = true;
            CPanelHexView& view = *dynamic_cast<CPanelHexView*>(d.GetDlgItem(IDC_HEXVIEW));
            ASSERT_TRUE(UiTesting::PumpUntil([&] { return view.HasData(); })) << described;
            EXPECT_EQ(AllValues(d), input + "|out.bin|" + c.start + "|" + c.end + "|1" + std::to_string(c.endKind))
                << described;
            EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(&view)) << described;
            EXPECT_EQ(view.GetCaretByte(), static_cast<hexview::HexPos>(c.caret)) << described;
            const CPanelHexView::Place place = view.GetPlace();
            if (c.first < 0) {
                EXPECT_FALSE(place.selection.has_value()) << described;
                EXPECT_EQ(place.nTopRow, 0u) << described;
            } else {
                ASSERT_TRUE(place.selection.has_value()) << described;
                EXPECT_EQ(place.selection->First(), static_cast<hexview::HexPos>(c.first)) << described;
                EXPECT_EQ(place.selection->Last(), static_cast<hexview::HexPos>(c.last)) << described;
                // Brought into sight as Go to brings it: the view scrolled to a range far down.
                EXPECT_EQ(place.nTopRow > 0, c.first >= 0x2000) << described;
            }
            // Enter in the view runs nothing: no question, no output.
            UiTesting::PressKey(VK_RETURN);
            Pump();
            EXPECT_TRUE(messages.shown.empty()) << described;
            UiTesting::PressKey(VK_ESCAPE);
        });
        theApp.m_startFields = RangeRequest();
        theApp.m_startFields.m_strInputFile = input;
        theApp.m_startFields.m_strOutputFile = "out.bin";
        theApp.m_startFields.m_nMode = kModeCut;
        theApp.m_startFields.m_strStart = c.start;
        theApp.m_startFields.m_strEnd = c.end;
        theApp.m_startFields.m_nEndKind = c.endKind;
        theApp.m_bStartRange = true;
        EXPECT_FALSE(theApp.InitInstance());
        theApp.m_startFields = RangeRequest();
        theApp.m_bStartRange = false;
        EXPECT_TRUE(ran);
    }
    EXPECT_FALSE(testsupport::Exists(folder / "out.bin"));
    EXPECT_EQ(testsupport::ReadBytes(input).size(), size);
}

TEST_F(OpenFilesTest, AFileDroppedOnTheInputFieldGoesThroughTheChoosersChecksAndLoadsTheView) {
    const InputFiles files(folder, 300);
    const std::string &good = files.good, &other = files.other, &empty = files.empty;
    const std::size_t goodSize = 300;

    // What one drop should leave behind: the messages it raised, the input field's text and the
    // number of bytes in the view.
    struct Step {
        std::vector<std::string> dropped;
        std::vector<UINT> messages;
        std::string inputShown;
        std::size_t viewLength;
    };
    // The steps share one dialog, so their order matters. The first empty file is refused while
    // the field is blank and leaves it blank; later refusals keep the good file's name and its 300
    // bytes.
    const Step steps[] = {
        {{empty}, {IDS_ZERO_SIZED_FILE}, "", 0},
        {{good}, {}, good, goodSize},
        {{empty}, {IDS_ZERO_SIZED_FILE}, good, goodSize},
        {{files.locked}, {IDS_OPEN_INPUT_FAILED}, good, goodSize},
        {{folder / "missing.bin"}, {IDS_OPEN_INPUT_FAILED}, good, goodSize},
        {{folder.Path()}, {IDS_OPEN_INPUT_FAILED}, good, goodSize},
        // Several files: the field takes the first.
        {{other, good}, {}, other, 20},
    };
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // The view is switched on before the first drop so that its length can be checked after
        // each step.
        UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
        Pump();
        // Values unlike the blank defaults reveal a drop that resets another field or the mode.
        d.GetDlgItem(IDC_OUTPUT_FILE)->SetWindowText("typed-output.bin");
        d.GetDlgItem(IDC_START)->SetWindowText("0x20");
        static_cast<CButton*>(d.GetDlgItem(IDC_MODE_CUT))->SetCheck(BST_CHECKED);
        CWnd* input = d.GetDlgItem(IDC_INPUT_FILE);
        for (const Step& step : steps) {
            // Cleared for each step, so the IDs compared below come from this drop alone.
            messages.shown.clear();
            // The drop counts as taken even when the file is then refused with a message.
            EXPECT_TRUE(UiTesting::DropFiles(input, InsideOf(input), step.dropped));
            Pump();
            EXPECT_EQ(messages.Ids(), step.messages) << step.dropped[0];
            EXPECT_EQ(AllValues(d), step.inputShown + "|typed-output.bin|0x20||10") << step.dropped[0];
            EXPECT_EQ(ViewOf(d).GetDataLength(), step.viewLength) << step.dropped[0];
        }
        const CHexEditBase& view = ViewOf(d);
        // The last step loaded the 20-byte file, so this range is its whole content.
        EXPECT_EQ(ShownBytes(view, 0, 20), testsupport::PatternBytes(20));
    });
    // The dropped files went through the checks without a file chooser being opened.
    EXPECT_TRUE(choosers.requests.empty());
    EXPECT_FALSE(testsupport::Exists(folder / "typed-output.bin"));
}

TEST_F(OpenFilesTest, AFileDroppedOnTheOutputFieldFillsItAndDropsElsewhereChangeNothing) {
    const std::string input = folder / "input.bin";
    const std::string output = folder / "existing-output.bin";
    // The two files differ in length, 40 and 7 bytes, and the output already exists: dropping it
    // must raise no message and leave its content alone.
    testsupport::WriteBytes(input, testsupport::PatternBytes(40));
    testsupport::WriteBytes(output, testsupport::PatternBytes(7));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText("typed-input.bin");
        d.GetDlgItem(IDC_END)->SetWindowText("12");
        CWnd* outputField = d.GetDlgItem(IDC_OUTPUT_FILE);
        EXPECT_TRUE(UiTesting::DropFiles(outputField, InsideOf(outputField), {output}));
        Pump();
        EXPECT_EQ(AllValues(d), "typed-input.bin|" + output + "||12|00");

        // On other controls and on the dialog itself a drop is taken and nothing changes.
        for (int id : {IDC_START, IDC_END, IDC_BROWSE_INPUT, IDC_PROCEED, IDC_HEXVIEW_TOGGLE}) {
            CWnd* control = d.GetDlgItem(id);
            EXPECT_TRUE(UiTesting::DropFiles(control, InsideOf(control), {input})) << id;
        }
        // A point near the corner addresses the dialog's own surface; its middle could lie under a
        // control.
        EXPECT_TRUE(UiTesting::DropFiles(&d, POINT{2, 2}, {input}));
        Pump();
        EXPECT_EQ(AllValues(d), "typed-input.bin|" + output + "||12|00");

        // Under the About box, or disabled, the dialog takes no drop.
        bool aboutTookDrop = true;
        UiTesting::OnNextModalDialog([&](CDialog& about) {
            aboutTookDrop = UiTesting::DropFiles(outputField, InsideOf(outputField), {input});
            about.EndDialog(IDOK);
        });
        // SendMessage returns only after the About box has been ended by the callback, so the
        // result is ready for the next line.
        d.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        EXPECT_FALSE(aboutTookDrop);
        d.EnableWindow(FALSE);
        EXPECT_FALSE(UiTesting::DropFiles(outputField, InsideOf(outputField), {input}));
        // Enabled again before the callback ends, so the disabled state lasts for just the one
        // drop.
        d.EnableWindow(TRUE);
        // Both refused drops aimed at this field, which must still hold the first file dropped on
        // it.
        EXPECT_EQ(TextOf(d, IDC_OUTPUT_FILE), output);
    });
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(testsupport::ReadBytes(output), testsupport::PatternBytes(7)) << "touched only by Proceed";
}

}  // namespace
