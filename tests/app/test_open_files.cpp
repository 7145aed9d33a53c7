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
    // The arguments leave out the program name. For help, version and usage errors the expected
    // fileName is empty, even when a file came first, as in "in.bin --version".
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        std::string fileName;
        std::string problem;
    };
    // The first "--" ends the options, so a "--help" after it is a file name and a second "--"
    // counts as another file. A lone "-" is a file name too.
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
    };
    for (const Case& c : cases) {
        // The parser expects a real argv, so the program name goes first and is counted: "-- a.bin
        // --" is passed with a count of 4.
        std::vector<const char*> argv = {"kelto"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const KeltoCommandLine parsed = ParseKeltoCommandLine(static_cast<int>(argv.size()), argv.data());
        std::string described;
        for (const char* argument : c.arguments) described += std::string(argument) + " ";
        EXPECT_EQ(parsed.action, c.action) << described;
        EXPECT_EQ(parsed.fileName, c.fileName) << described;
        EXPECT_EQ(parsed.problem, c.problem) << described;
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
    // This test never creates input.bin, so the three names cover a missing file, an empty one and
    // a relative name.
    for (const std::string& name : {folder / "input.bin", empty, std::string("relative name.bin")}) {
        // If no dialog opens, this text stays and the comparison with the name below fails.
        std::string shown = "(no dialog)";
        // Must be registered before InitInstance, which returns only once the modal dialog has
        // closed.
        UiTesting::OnNextModalDialog([&](CDialog& d) {
            shown = TextOf(d, IDC_INPUT_FILE);
            EXPECT_EQ(AllValues(d), shown + "||||00");
            // With the view switched on, a file that had been loaded would show up as data.
            UiTesting::Click(d.GetDlgItem(IDC_HEXVIEW_TOGGLE));
            Pump();
            EXPECT_FALSE(ViewOf(d).HasData());
            UiTesting::PressKey(VK_ESCAPE);
        });
        // theApp is shared by the whole test program, so the name is cleared again after the run.
        theApp.m_strFileName = name;
        EXPECT_FALSE(theApp.InitInstance());
        theApp.m_strFileName.clear();
        EXPECT_EQ(shown, name);
    }
    EXPECT_TRUE(messages.shown.empty());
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
