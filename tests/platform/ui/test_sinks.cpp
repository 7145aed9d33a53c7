// The real message boxes, file choosers and wait cursor; icons; CFile; the program's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include <sys/stat.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "Controls.h"
#include "DialogTemplate.h"
#include "File.h"
#include "Files.h"
#include "FileDialog.h"
#include "Gdi.h"
#include "Layer.h"
#include "MessageText.h"
#include "Messages.h"
#include "Resource.h"
#include "TestFiles.h"
#include "UiTesting.h"
#include "WinApp.h"

namespace {

// Sees the toolkit's message boxes and file choosers before they show, notes what they are
// about, and answers each once it is on the screen: with Escape, or as `answer` says.
class ModalDialogWatcher : public wxModalDialogHook {
public:
    using Answer = std::function<void(wxDialog*)>;
    // By default Escape goes through the simulated keyboard, which types into the window that
    // holds the focus. That is why an answer has to wait until the box is really on the screen.
    explicit ModalDialogWatcher(Answer answer = [](wxDialog*) { wxUIActionSimulator().Char(WXK_ESCAPE); })
        : m_answerWith(std::move(answer)) {
        // From here on the toolkit calls Enter and Exit for modal dialogs, until the base class's
        // destructor takes the hook out again. A watcher must therefore be created before the box
        // opens and outlive it.
        Register();
    }

    // A file chooser passes here twice on its way to the screen; it counts once.
    int Enter(wxDialog* dialog) override {
        // The insertion fails for a dialog already seen, so a second pass neither counts again nor
        // restarts the timer. Dialogs are told apart by address, which a later dialog could reuse;
        // the tests make a new watcher for each case.
        if (!IsWatched(dialog) || !m_entered.insert(dialog).second) return wxID_NONE;
        ++entered;
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            title = box->GetTitle().utf8_string();
            message = box->GetMessage().utf8_string();
            style = box->GetMessageDialogStyle();
        } else if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog)) {
            title = chooser->GetMessage().utf8_string();
            wildcard = chooser->GetWildcard().utf8_string();
            style = chooser->GetWindowStyle();
        }
        // Enter runs before the dialog shows, so the answer is left to a one-shot timer that fires
        // in the dialog's own event loop. The texts are measured first, because the answer
        // normally closes the dialog.
        m_answer.Bind(wxEVT_TIMER, [this, dialog](wxTimerEvent&) {
            NoteTextRoom(dialog);
            m_answerWith(dialog);
        });
        m_answer.StartOnce(500);
        // wxID_NONE lets the dialog show as usual; any other value would become its result without
        // it appearing.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (IsWatched(dialog) && m_exited.insert(dialog).second) ++exited;
    }

    int entered = 0;
    // Stays equal to `entered` when each watched dialog that opened has also closed.
    int exited = 0;
    // The room between the texts of the shown box and its client area's edges.
    int textLeft = -1;
    int textTop = -1;
    int textRight = -1;
    // The widest of the box's text lines, the lines themselves, and the width that its font's
    // average character gives a message box's lines (MessageText.h).
    int textWidth = -1;
    std::vector<std::string> lines;
    // This and the measures above are -1 until the timer has run, so a test must know that a box
    // was entered before it trusts them.
    int lineLimit = -1;
    std::string title;
    std::string message;
    std::string wildcard;
    // For a message box the message dialog style, for a file chooser the window style, which also
    // holds bits that have nothing to do with choosing files. Tests mask out the flags they
    // compare.
    long style = 0;

private:
    void NoteTextRoom(wxDialog* dialog) {
        wxRect texts;
        lines.clear();
        textWidth = -1;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* line = dynamic_cast<wxStaticText*>(child)) {
                // The union with the still empty rectangle gives the child's own rectangle, so the
                // first text needs no special case.
                texts.Union(child->GetRect());
                lines.push_back(line->GetLabelText().utf8_string());
                textWidth = std::max(textWidth, child->GetSize().x);
            }
        }
        lineLimit = layer::MessageTextWidth(layer::DialogBaseUnits(dialog).x);
        // Without any static text the three edge distances keep their earlier values, -1 in a new
        // watcher.
        if (texts.IsEmpty()) return;
        textLeft = texts.GetLeft();
        textTop = texts.GetTop();
        // GetRight is the last pixel inside the rectangle, hence the extra 1. Texts at x 50 and
        // 300 wide end at pixel 349; in a client area 400 wide that leaves 400 - 349 - 1 = 50.
        textRight = dialog->GetClientSize().x - texts.GetRight() - 1;
    }
    // The owner dialog is modal too and may pass through the same hook; this test keeps it from
    // being counted or answered.
    static bool IsWatched(wxDialog* dialog) {
        return dynamic_cast<wxMessageDialogBase*>(dialog) != nullptr ||
               dynamic_cast<wxFileDialog*>(dialog) != nullptr;
    }
    Answer m_answerWith;
    // As a member the timer stops when the watcher is destroyed, so its handler cannot run with a
    // dangling `this`.
    wxTimer m_answer;
    std::set<wxDialog*> m_entered;
    std::set<wxDialog*> m_exited;
};

constexpr int IDC_PICTURE = 10;
const DialogItemTemplate kItems[] = {
    {ControlClass::Button, IDC_PICTURE, "Text", 5, 5, 20, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_ICON},
    {ControlClass::Button, IDCANCEL, "Cancel", 30, 5, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
};
// The final 2 is the number of entries in kItems and must change with them.
const DialogTemplate kTemplate = {0, "Owner", 80, 30, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
                                  "MS Shell Dlg", 8, kItems, 2};

// Runs `script` inside a running dialog, which owns the boxes and choosers that it opens.
void InsideADialog(const std::function<void(CDialog&)>& script) {
    CDialog dialog;
    dialog.InitModalIndirect(&kTemplate);
    UiTesting::RunModal(dialog, script);
}

TEST(RealSinks, AMessageBoxShowsTheTextUnderTheProgramsNameWithTheIconOfItsFlags) {
    EXPECT_STREQ(AfxGetAppName(), "test_platform_ui");
    struct Case {
        UINT type;
        long icon;
    };
    // MB_OK carries no icon flag, and the box is still expected to show the warning icon.
    const Case cases[] = {{MB_OK, wxICON_WARNING}, {MB_ICONHAND, wxICON_ERROR},
                          {MB_ICONINFORMATION, wxICON_INFORMATION}};
    for (const Case& c : cases) {
        ModalDialogWatcher watcher;
        // The watcher presses Escape, which in a box with nothing but an OK button counts as OK.
        InsideADialog([&](CDialog&) { EXPECT_EQ(AfxMessageBox(IDS_ZERO_SIZED_FILE, c.type), IDOK); });
        EXPECT_EQ(watcher.entered, 1);
        EXPECT_EQ(watcher.exited, 1);
        EXPECT_EQ(watcher.title, "test_platform_ui");
        EXPECT_EQ(watcher.message, "Cannot work with zero-sized file!");
        EXPECT_EQ(watcher.style & wxICON_MASK, c.icon);
    }
}

// A question has Yes and No; Enter, Esc and the close box answer No when No is the default.
TEST(RealSinks, AQuestionAnswersYesOnlyWhenYesIsChosen) {
    // The inner lambda copies `key`, because it runs long after `press` has returned.
    const auto press = [](int key) { return [key](wxDialog*) { wxUIActionSimulator().Char(key); }; };
    struct Case {
        const char* how;
        ModalDialogWatcher::Answer answer;
        int expected;
    };
    const Case cases[] = {
        {"Enter", press(WXK_RETURN), IDNO},
        {"Esc", press(WXK_ESCAPE), IDNO},
        {"close box", [](wxDialog* box) { box->Close(); }, IDNO},
        {"Yes clicked", [](wxDialog* box) {
             wxWindow* yes = box->FindWindow(wxID_YES);
             ASSERT_NE(yes, nullptr);
             // The click is sent straight to the Yes button as an event, so this case depends
             // neither on the focus nor on the mouse position. With No as the default, Enter could
             // not choose Yes.
             wxCommandEvent click(wxEVT_BUTTON, wxID_YES);
             click.SetEventObject(yes);
             yes->ProcessWindowEvent(click);
         }, IDYES},
    };
    for (const Case& c : cases) {
        ModalDialogWatcher watcher(c.answer);
        // 0 is neither IDYES nor IDNO, so a box that gave no answer fails the comparison below.
        int answer = 0;
        InsideADialog([&](CDialog&) {
            answer = AfxMessageBox("Replace it?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        });
        EXPECT_EQ(watcher.entered, 1) << c.how;
        EXPECT_EQ(answer, c.expected) << c.how;
        // wxOK is part of the mask so that a stray OK button beside Yes and No would be noticed.
        EXPECT_EQ(watcher.style & (wxYES_NO | wxNO_DEFAULT | wxOK), wxYES_NO | wxNO_DEFAULT) << c.how;
    }
}

// The text keeps the margins of a GTK dialog, also a long one such as a success message.
TEST(RealSinks, AMessageBoxLeavesAMarginAroundItsText) {
    for (const char* text : {"Cannot work with zero-sized file!",
                             "The range was successfuly copied to file "
                             "/tmp/kelto-user-trial/a-long-folder-name/member.tar.gz"}) {
        ModalDialogWatcher watcher;
        InsideADialog([&](CDialog&) { AfxMessageBox(text, MB_ICONINFORMATION); });
        ASSERT_EQ(watcher.entered, 1);
        EXPECT_GE(watcher.textRight, 30) << text;
        EXPECT_GE(watcher.textTop, 30) << text;
        EXPECT_GE(watcher.textLeft, 30 + 12) << text << ": the icon stands before it";
    }
}

// Every message box wraps its text at about 60 average characters, a long path after a '/'; the
// box's message stays the program's text, and its lines put together give that text again.
TEST(RealSinks, AMessageBoxWrapsItsTextAtAboutSixtyCharacters) {
    struct Case {
        std::string text;
        std::size_t lines;  // at least
    };
    // The counts are lower bounds, since the exact breaks depend on the font. A newline in the
    // text forces a break of its own.
    const Case cases[] = {
        {"Cannot work with zero-sized file!", 1},
        {"The output file /dev/shm/kelto-trial/a-rather-long-folder-name-for-the-trial/"
         "and-another-long-folder-name-inside-it/piece.bin lies on a file system kept in memory "
         "(tmpfs). The range that leaves the input file would exist only in memory until the output "
         "is copied elsewhere: a power loss or a restart would lose it.\nDo you want to cut it there?",
         6},
        {"A range can only be cut into a file: the output is a device, which would not keep the "
         "bytes that leave the input file. Choose an output file, or copy the range.",
         2},
    };
    for (const Case& c : cases) {
        ModalDialogWatcher watcher;
        InsideADialog([&](CDialog&) { AfxMessageBox(c.text.c_str(), MB_YESNO | MB_ICONQUESTION); });
        ASSERT_EQ(watcher.entered, 1);
        EXPECT_EQ(watcher.message, c.text) << "the box keeps the program's text";
        // Without this check an unmeasured box would pass the width test, as -1 is not greater
        // than -1.
        ASSERT_GT(watcher.lineLimit, 0);
        EXPECT_LE(watcher.lineLimit, 600);
        EXPECT_LE(watcher.textWidth, watcher.lineLimit) << c.text;
        EXPECT_GE(watcher.lines.size(), c.lines) << c.text;
        // The lines put together, each break a space or after a '/', give the text back.
        std::string joined;
        for (const std::string& line : watcher.lines) {
            if (!joined.empty()) {
                // While `joined` equals the start of the text, `at` is the index of the character
                // at the break: a space or newline that wrapping removed, or the first character
                // of the next line after a '/'.
                const std::size_t at = joined.size();
                // After "for-the-trial/" the text goes on directly with "and-another", so nothing
                // is inserted. Had a space followed the slash, the last comparison would fail and
                // the space would be put back. The prefix comparison must come first: it proves
                // that `at` lies within the text, and `compare` throws for a start beyond the end.
                const bool afterSlash = joined.back() == '/' && c.text.compare(0, at, joined) == 0 &&
                                        c.text.compare(at, line.size(), line) == 0;
                if (!afterSlash) joined += c.text[at] == '\n' ? '\n' : ' ';
            }
            joined += line;
        }
        EXPECT_EQ(joined, c.text);
    }
}

TEST(RealSinks, TheFileChoosersOfferEveryFileAndTheSaveChooserAsksBeforeReplacing) {
    struct Case {
        BOOL open;
        DWORD flags;
        const char* title;
        long style;
    };
    // The flags do not map one to one. The open chooser is given OFN_OVERWRITEPROMPT but must not
    // ask about replacing, and it must demand an existing file although no flag here says so.
    const Case cases[] = {
        {TRUE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER, "Open File",
         wxFD_OPEN | wxFD_FILE_MUST_EXIST},
        {FALSE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Save File", wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
    };
    for (const Case& c : cases) {
        ModalDialogWatcher watcher;
        InsideADialog([&](CDialog& owner) {
            CFileDialog chooser(c.open, "*.*", nullptr, c.flags, "All Files (*.*)|*.*||", &owner);
            EXPECT_EQ(chooser.DoModal(), IDCANCEL);
            EXPECT_EQ(chooser.GetPathName(), "");
        });
        EXPECT_EQ(watcher.entered, 1);
        EXPECT_EQ(watcher.title, c.title);
        // The pattern "*.*" has to become "*": as a glob on this platform it would hide names
        // without a dot.
        EXPECT_EQ(watcher.wildcard, "All Files (*.*)|*");
        EXPECT_EQ(watcher.style & (wxFD_OPEN | wxFD_SAVE | wxFD_FILE_MUST_EXIST | wxFD_OVERWRITE_PROMPT),
                  c.style);
    }
}

TEST(RealSinks, TheWaitCursorShowsBetweenBeginAndEnd) {
    EXPECT_FALSE(wxIsBusy());
    BeginWaitCursor();
    EXPECT_TRUE(wxIsBusy());
    // Calls nest: the depth goes 1, 2, 1, 0, and the cursor must stay busy until the last
    // EndWaitCursor.
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_TRUE(wxIsBusy());
    EndWaitCursor();
    EXPECT_FALSE(wxIsBusy());
}

TEST(Icons, EachIconHasItsSizesAndStaysTheSameObject) {
    for (UINT id : {IDR_MAINFRAME, IDI_HAND_LEFT, IDI_HAND_RIGHT}) {
        const HICON icon = LoadIcon(id);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(LoadIcon(id), icon);
        const layer::IconHandle* handle = layer::FromIconHandle(icon);
        ASSERT_EQ(handle->images.size(), 2u);
        EXPECT_EQ(handle->images[0].GetSize(), wxSize(32, 32));
        EXPECT_EQ(handle->images[1].GetSize(), wxSize(16, 16));
        // Transparency may come as a mask or as an alpha channel, depending on how the image was
        // loaded, so either is accepted.
        EXPECT_TRUE(handle->images[0].GetMask() != nullptr || handle->images[0].HasAlpha())
            << "the icon's background is transparent";
    }
    EXPECT_EQ(LoadIcon(999), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);

    const HICON hand = LoadIcon(IDI_HAND_LEFT);
    // The largest image that fits both sides is chosen and not enlarged: 40x40 gives 32. In 30x20
    // the height rules out 32, so 16 is used. In 12x10 even 16 is too big, and the image is scaled
    // to a square of the shorter side, 10.
    EXPECT_EQ(layer::IconImageToFit(hand, 40, 40).GetSize(), wxSize(32, 32));
    EXPECT_EQ(layer::IconImageToFit(hand, 30, 20).GetSize(), wxSize(16, 16));
    EXPECT_EQ(layer::IconImageToFit(hand, 12, 10).GetSize(), wxSize(10, 10));
}

TEST(Icons, WindowsAndIconButtonsShowTheirIcons) {
    InsideADialog([](CDialog& d) {
        const HICON scissors = LoadIcon(IDR_MAINFRAME);
        // SetIcon returns the icon it replaces. The second call also returns null, which shows
        // that the large and the small icon are kept separately.
        EXPECT_EQ(d.SetIcon(scissors, TRUE), nullptr);
        EXPECT_EQ(d.SetIcon(scissors, FALSE), nullptr);
        EXPECT_EQ(d.GetIcon(TRUE), scissors);
        EXPECT_EQ(d.GetIcon(FALSE), scissors);
        auto* window = static_cast<wxTopLevelWindow*>(layer::ToWindow(d.m_hWnd));
        EXPECT_EQ(window->GetIcons().GetIconCount(), 2u);

        auto* button = static_cast<CButton*>(d.GetDlgItem(IDC_PICTURE));
        // Taken before the icon is set, because a toolkit button may otherwise grow to suit its
        // bitmap; the dialog's layout must not change.
        const wxSize sizeBefore = layer::ToWindow(button->m_hWnd)->GetSize();
        EXPECT_EQ(button->SetIcon(LoadIcon(IDI_HAND_RIGHT)), nullptr);
        EXPECT_EQ(button->GetIcon(), LoadIcon(IDI_HAND_RIGHT));
        auto* control = static_cast<wxButton*>(layer::ToWindow(button->m_hWnd));
        EXPECT_TRUE(control->GetBitmap().IsOk());
        EXPECT_LE(control->GetBitmap().GetWidth(), sizeBefore.x);
        EXPECT_LE(control->GetBitmap().GetHeight(), sizeBefore.y);
        EXPECT_EQ(control->GetSize(), sizeBefore);
        // A button with BS_ICON shows no text, but keeps it.
        EXPECT_EQ(control->GetLabel(), "");
        // The toolkit's label is empty by now, so the text must come from what the layer keeps for
        // the button.
        std::string text;
        button->GetWindowText(text);
        EXPECT_EQ(text, "Text");
    });
}

TEST(Files, CFileOpensExistingFilesForOneUserAtATime) {
    testsupport::TempFolder folder;
    const std::string path = folder / "data.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(1000));

    CFile missing;
    EXPECT_FALSE(missing.Open((folder / "missing.bin").c_str(), CFile::modeRead));
    // A failed Open reports false and leaves the object without a file; asking such an object for
    // its length throws.
    EXPECT_THROW(missing.GetLength(), CFileException);
    CFile directory;
    // Linux lets a folder be opened for reading, so CFile has to refuse it itself.
    EXPECT_FALSE(directory.Open(folder.Path().c_str(), CFile::modeRead));

    CFile first;
    ASSERT_TRUE(first.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(first.GetLength(), 1000u);
    CFile second;
    // Both ask for reading alone and the second is still refused. After `first` closes, the same
    // `second` object can be opened, so a failed attempt does not spoil it.
    EXPECT_FALSE(second.Open(path.c_str(), CFile::modeRead)) << "the first holds it alone";
    first.Close();
    EXPECT_TRUE(second.Open(path.c_str(), CFile::modeRead));
    EXPECT_FALSE(testsupport::Exists(folder / "created.bin"));
}

}  // namespace
