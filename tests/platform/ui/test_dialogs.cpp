// Real dialogs from a template: controls and their places, focus and tab order, the dialog keys,
// data exchange, PreTranslateMessage, posted messages, the system menu and the close box.
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "Controls.h"
#include "DialogTemplate.h"
#include "Layer.h"
#include "Menu.h"
#include "Messages.h"
#include "Recorders.h"
#include "Resource.h"
#include "UiRecorders.h"
#include "UiTesting.h"

namespace {

using UiTesting::Pump;
using UiTesting::PumpUntil;

// These ids name the controls of kItems below. Tests look a control up by its id, while its
// position in kItems decides child order, Tab order and radio grouping.
constexpr int IDC_NAME = 100;
constexpr int IDC_ALPHA = 101;
constexpr int IDC_BETA = 102;
constexpr int IDC_NOTE = 103;
constexpr int IDC_GAMMA = 104;
constexpr int IDC_ONE = 105;
constexpr int IDC_TWO = 106;
constexpr int IDC_LOG = 107;
constexpr int IDC_GO = 108;
constexpr int IDC_OTHER = 109;
constexpr int IDC_LABEL = 110;
constexpr int IDC_FRAME = 111;
// Windows uses the low four bits of a WM_SYSCOMMAND parameter itself, so an item added to the
// system menu needs an id with those bits clear and below the SC_ codes, which start at 0xF000.
// 0x20 meets both.
constexpr UINT IDM_CUSTOM = 0x20;
// A private message, kept clear of the dialog messages that sit at the very start of the WM_USER
// range, such as DM_GETDEFID at WM_USER + 0.
constexpr UINT WM_PING = WM_USER + 7;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// Two radio groups; the first runs on over an edit to its third button, as template groups do.
const DialogItemTemplate kItems[] = {
    {ControlClass::Static, IDC_LABEL, "&Name", 5, 6, 40, 8, kChild | WS_GROUP},
    {ControlClass::Edit, IDC_NAME, "", 50, 4, 100, 14, kEdit},
    {ControlClass::Button, IDC_ALPHA, "&Alpha", 5, 25, 50, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP},
    {ControlClass::Button, IDC_BETA, "&Beta", 5, 37, 50, 10, kChild | BS_AUTORADIOBUTTON},
    {ControlClass::Edit, IDC_NOTE, "", 60, 25, 90, 14, kEdit},
    {ControlClass::Button, IDC_GAMMA, "&Gamma", 5, 49, 50, 10, kChild | BS_AUTORADIOBUTTON},
    {ControlClass::Static, IDC_STATIC, "Second group", 60, 45, 90, 8, kChild | WS_GROUP},
    {ControlClass::Button, IDC_ONE, "&One", 5, 62, 50, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP},
    {ControlClass::Button, IDC_TWO, "T&wo", 60, 62, 50, 10, kChild | BS_AUTORADIOBUTTON},
    {ControlClass::Edit, IDC_LOG, "", 5, 76, 145, 30, kEdit | ES_MULTILINE},
    {ControlClass::Button, IDC_GO, "&Run", 5, 112, 40, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button, IDC_OTHER, "Ot&her", 50, 112, 40, 14, kChild | WS_TABSTOP},
    {ControlClass::Button, IDCANCEL, "Cancel", 110, 112, 40, 14, kChild | WS_TABSTOP},
    {ControlClass::Static, IDC_FRAME, "", 5, 130, 145, 1, WS_CHILD | SS_BLACKFRAME},
};

// The item count is derived from kItems, so adding a control needs no second edit here. Positions
// are in dialog units: the hidden frame starts at 130 of the 135 units of height, which is what
// FoldingDialog relies on when it folds there.
const DialogTemplate kTemplate = {
    0, "Layer test", 160, 135, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
    "MS Shell Dlg", 8, kItems, sizeof(kItems) / sizeof(kItems[0]),
};

// An edit that keeps the letter x out, and reports each message it sees first.
class FilteringEdit : public CEdit {
public:
    // Not owned. It stays null, and nothing is recorded, until TestDialog::OnInitDialog points it
    // at seenByEdit.
    std::vector<UINT>* seen = nullptr;
    // Returning TRUE marks the message as used, so an x reaches neither the control's text nor the
    // dialog's PreTranslateMessage. Recording comes before the test, so the swallowed letters
    // still count as seen.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (seen != nullptr) seen->push_back(pMsg->message);
        return pMsg->message == WM_CHAR && pMsg->wParam == 'x';
    }
};

// A dialog on kTemplate that records what reaches it. The fields are public so that a test can set
// them before RunModal, watch them from the script and check them after the run, when the windows
// are gone but the object is not.
class TestDialog : public CDialog {
public:
    TestDialog() { InitModalIndirect(&kTemplate); }

    std::string name;
    std::string log;
    // DDX_Radio's index within the group, counted over its radio buttons: 0 is Alpha, 1 Beta and 2
    // Gamma. The initial 1 makes Beta the chosen button and so the group's tab stop.
    int choice = 1;
    int second = 0;
    // Bound to the IDC_NAME control by DDX_Control while a run lasts; its handle is null before
    // and after.
    FilteringEdit nameEdit;

    int goCount = 0;
    int otherCount = 0;
    std::vector<UINT> sysCommands;
    std::vector<WPARAM> pings;
    std::vector<UINT> seenByEdit;
    std::vector<UINT> seenByDialog;  // after the edit, for messages of the edit
    // Counts the pings that pass PreTranslateMessage. A sent message goes straight to its handler,
    // so comparing this with pings tells posted from sent ones.
    int postedSeen = 0;
    bool throwOnOther = false;

protected:
    // Runs in both directions: fields to controls at start, controls to fields on
    // UpdateData(TRUE). A radio group is named by its first button and reaches to the next
    // WS_GROUP, and the edit inside the first group is not counted, so Gamma is 2 and not 3.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IDC_NAME, name);
        DDX_Radio(pDX, IDC_ALPHA, choice);
        DDX_Radio(pDX, IDC_ONE, second);
        DDX_Text(pDX, IDC_LOG, log);
        DDX_Control(pDX, IDC_NAME, nameEdit);
    }

    BOOL OnInitDialog() override {
        // Set before the base call, because the base call runs the data exchange that binds
        // nameEdit. From its first message on, the edit then has somewhere to record.
        nameEdit.seen = &seenByEdit;
        CDialog::OnInitDialog();
        // With FALSE, GetSystemMenu gives the window's own copy of the menu, which may be changed.
        // The separator and the item go behind what is there, giving the order Close, separator,
        // Custom that the system menu test expects.
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_CUSTOM, "&Custom");
        }
        // TRUE leaves the initial focus to the dialog, which puts it on the first tab stop,
        // IDC_NAME. Several tests type at once and count on that.
        return TRUE;
    }

    // Sees a message of the edit only if the edit did not use it. Recording precedes the base
    // call, since that may consume dialog keys such as Tab, Enter and Esc.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->hwnd == nameEdit.m_hWnd) seenByDialog.push_back(pMsg->message);
        if (pMsg->message == WM_PING) ++postedSeen;
        return CDialog::PreTranslateMessage(pMsg);
    }

    void OnGo() { ++goCount; }
    void OnOther() {
        // Counted before the throw, so a click whose handler fails is counted as well.
        ++otherCount;
        if (throwOnOther) throw std::runtime_error("The other button failed.");
    }
    // Records the command first and then hands it on: the base class is what turns SC_CLOSE into
    // the end of the dialog, while the custom id leaves it running.
    void OnSysCommand(UINT nID, LPARAM lParam) {
        sysCommands.push_back(nID);
        CDialog::OnSysCommand(nID, lParam);
    }
    LRESULT OnPing(WPARAM wParam, LPARAM) {
        pings.push_back(wParam);
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_GO, &TestDialog::OnGo)
    ON_BN_CLICKED(IDC_OTHER, &TestDialog::OnOther)
    ON_MESSAGE(WM_PING, &TestDialog::OnPing)
END_MESSAGE_MAP()

int FocusedId() {
    // Gives 0 while no window of the program has the focus. Callers poll this, because a focus
    // change arrives with later events and not at the call or key press that causes it.
    CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

TEST(Dialogs, ControlsStandWhereTheTemplatePutsThemInTemplateOrder) {
    TestDialog dialog;
    UiTesting::RunModal(dialog, [](CDialog& d) {
        wxWindow* window = layer::ToWindow(d.m_hWnd);
        // Expected pixels are computed from the base units of the running dialog and not written
        // as numbers, since they depend on the font in use.
        const wxSize base = layer::DialogBaseUnits(window);
        EXPECT_EQ(window->GetClientSize(), layer::MapDialogRect(base, 0, 0, 160, 135).GetSize());
        const wxWindowList& children = window->GetChildren();
        // Guards the loop below, which steps through kItems by index and would run past its end if
        // there were more children. A failed ASSERT leaves just the script; RunModal then ends the
        // dialog with IDABORT.
        ASSERT_EQ(children.size(), sizeof(kItems) / sizeof(kItems[0]));
        std::size_t index = 0;
        for (wxWindow* child : children) {
            const DialogItemTemplate& item = kItems[index++];
            CWnd* control = CWnd::FromHandle(layer::ToHandle(child));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->GetDlgCtrlID(), item.id);
            // WS_VISIBLE is left out of the comparison; visibility is checked separately, on the
            // hidden frame.
            EXPECT_EQ(control->GetStyle() & ~WS_VISIBLE, item.style & ~WS_VISIBLE) << item.id;
            const wxRect expected = layer::MapDialogRect(base, item.x, item.y, item.cx, item.cy);
            const wxRect actual = child->GetRect();
            EXPECT_EQ(actual.GetPosition(), expected.GetPosition()) << item.id;
            EXPECT_EQ(actual.height, expected.height) << item.id;
            // Only a one-line static may grow to the right to show its whole text.
            if (item.controlClass == ControlClass::Static) {
                EXPECT_GE(actual.width, expected.width) << item.id;
            } else {
                EXPECT_EQ(actual.width, expected.width) << item.id;
            }
        }
        EXPECT_FALSE(d.GetDlgItem(IDC_FRAME)->IsWindowVisible());
        std::string text;
        d.GetDlgItem(IDC_LABEL)->GetWindowText(text);
        // The window text keeps the ampersand that marks the mnemonic.
        EXPECT_EQ(text, "&Name");
        d.GetWindowText(text);
        EXPECT_EQ(text, "Layer test");
    });
}

TEST(Dialogs, FocusStartsAtTheFirstTabStopAndTabSkipsControlsWithoutOne) {
    TestDialog dialog;
    std::vector<int> visited;
    UiTesting::RunModal(dialog, [&](CDialog&) {
        visited.push_back(FocusedId());
        // There are eight stops, so the eighth Tab comes back to the first. With the starting
        // focus that makes nine entries, the first and last both IDC_NAME.
        for (int i = 0; i < 8; ++i) {
            const int before = FocusedId();
            UiTesting::PressKey(VK_TAB);
            // Waits for a change and not for a certain id, so a wrong stop is recorded and shows
            // in the comparison. If Tab does nothing, the same id is recorded twice after two
            // seconds.
            PumpUntil([&] { return FocusedId() != before; }, 2000);
            visited.push_back(FocusedId());
        }
    });
    // Each group of radio buttons is one stop, on its chosen button (the first of the group at
    // start); Tab wraps round from the last stop to the first.
    EXPECT_EQ(visited, (std::vector<int>{IDC_NAME, IDC_BETA, IDC_NOTE, IDC_ONE, IDC_LOG, IDC_GO, IDC_OTHER, IDCANCEL,
                                         IDC_NAME}));
}

TEST(Dialogs, EnterRunsTheDefaultOrTheFocusedButtonAndEscCancels) {
    struct Case {
        int focus;
        UINT key;
        int go, other;
        INT_PTR result;  // IDABORT: the dialog was still running
    };
    const Case cases[] = {
        {IDC_NAME, VK_RETURN, 1, 0, IDABORT},
        {IDC_NOTE, VK_RETURN, 1, 0, IDABORT},
        {IDC_LOG, VK_RETURN, 1, 0, IDABORT},  // a multi-line edit leaves Enter to the dialog
        {IDC_OTHER, VK_RETURN, 0, 1, IDABORT},
        {IDC_NAME, VK_ESCAPE, 0, 0, IDCANCEL},
        {IDC_LOG, VK_ESCAPE, 0, 0, IDCANCEL},  // also from the edit that wants every key
        {IDC_GO, VK_ESCAPE, 0, 0, IDCANCEL},
    };
    for (const Case& c : cases) {
        // A new dialog for each row, so the counters start at 0 and a row that ended its dialog
        // does not affect the next.
        TestDialog dialog;
        const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
            d.GetDlgItem(c.focus)->SetFocus();
            ASSERT_TRUE(PumpUntil([&] { return FocusedId() == c.focus; }));
            UiTesting::PressKey(c.key);
            // Not asserted, because the Escape rows never raise a count. The Enter rows leave the
            // wait as soon as a handler has run; the script then returns with the dialog running,
            // hence their IDABORT.
            PumpUntil([&] { return dialog.goCount + dialog.otherCount > 0; }, 300);
        });
        EXPECT_EQ(dialog.goCount, c.go) << "focus " << c.focus << " key " << c.key;
        EXPECT_EQ(dialog.otherCount, c.other) << "focus " << c.focus << " key " << c.key;
        EXPECT_EQ(result, c.result) << "focus " << c.focus << " key " << c.key;
    }
}

TEST(Dialogs, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
    TestDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        d.GetDlgItem(IDC_GO)->EnableWindow(FALSE);
        UiTesting::PressKey(VK_RETURN);
        // Nothing is expected to happen, so there is no condition to wait for. Without running the
        // events to idle, the count of 0 would hold merely because the key had not arrived yet.
        Pump();
    });
    EXPECT_EQ(dialog.goCount, 0);
}

TEST(Dialogs, MnemonicsChooseRadioButtonsAndClickButtons) {
    TestDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog&) {
        // None of the first two keys is waited for. Input is handled in order, so once the third
        // has raised otherCount, the two before it have been handled too.
        UiTesting::PressKey('G', true);  // Alt+G: "&Gamma", across the edit in its group
        UiTesting::PressKey('W', true);  // Alt+W: "T&wo"
        UiTesting::PressKey('H', true);  // Alt+H: "Ot&her"
        EXPECT_TRUE(PumpUntil([&] { return dialog.otherCount == 1; }));
        // The fields still hold 1 and 0 from the start; the controls have to be read back while
        // their windows exist.
        dialog.UpdateData(TRUE);
    });
    EXPECT_EQ(dialog.choice, 2);
    EXPECT_EQ(dialog.second, 1);
}

TEST(Dialogs, DataExchangeCarriesTextsAndRadioGroupsBothWays) {
    TestDialog dialog;
    // Text beyond ASCII and a plain ampersand must come through unchanged: in an edit the
    // ampersand marks no mnemonic.
    dialog.name = "Zürich ✓ & co";
    dialog.log = "line one\nline two";
    dialog.choice = 2;
    dialog.second = 1;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        std::string text;
        d.GetDlgItem(IDC_NAME)->GetWindowText(text);
        EXPECT_EQ(text, "Zürich ✓ & co");
        auto radio = [&](int id) { return static_cast<CButton*>(d.GetDlgItem(id))->GetCheck(); };
        EXPECT_EQ(radio(IDC_ALPHA), BST_UNCHECKED);
        EXPECT_EQ(radio(IDC_GAMMA), BST_CHECKED);
        EXPECT_EQ(radio(IDC_TWO), BST_CHECKED);

        d.GetDlgItem(IDC_NAME)->SetWindowText("typed");
        d.GetDlgItem(IDC_LOG)->SetWindowText("");
        // Gamma and Two are the chosen buttons at this point. The expected 1 and 0 hold only if
        // checking a button makes it the one that the exchange reports for its group.
        static_cast<CButton*>(d.GetDlgItem(IDC_BETA))->SetCheck(BST_CHECKED);
        static_cast<CButton*>(d.GetDlgItem(IDC_ONE))->SetCheck(BST_CHECKED);
        d.UpdateData(TRUE);
    });
    EXPECT_EQ(dialog.name, "typed");
    EXPECT_EQ(dialog.log, "");
    EXPECT_EQ(dialog.choice, 1);
    EXPECT_EQ(dialog.second, 0);
}

TEST(Dialogs, BoundObjectsLoseTheirWindowWithTheDialog) {
    TestDialog dialog;
    HWND nameWindow = nullptr;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // Kept outside the script, because after the run neither the dialog nor nameEdit can give
        // the handle any more.
        nameWindow = d.GetDlgItem(IDC_NAME)->m_hWnd;
        // FromHandlePermanent finds only objects attached to a window, so this shows that the
        // handle leads to the dialog's own member and not to a temporary wrapper.
        EXPECT_EQ(CWnd::FromHandlePermanent(nameWindow), &dialog.nameEdit);
        EXPECT_EQ(dialog.nameEdit.m_hWnd, nameWindow);
    });
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.nameEdit.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(nameWindow));
    // The same objects serve the next run.
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // The second run has new windows. Binding nameEdit again depends on its handle having been
        // cleared when the first run ended.
        EXPECT_EQ(CWnd::FromHandlePermanent(d.GetDlgItem(IDC_NAME)->m_hWnd), &dialog.nameEdit);
    });
}

TEST(Dialogs, InputPassesTheTargetFirstThenItsParents) {
    TestDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        ASSERT_EQ(FocusedId(), IDC_NAME);
        UiTesting::TypeText("axbx");
        // The length reaches 2 at the b, so the last x may still be on its way. The click that
        // follows is queued behind it; once its WM_LBUTTONUP has been seen, the x has been dealt
        // with and the counts are final.
        ASSERT_TRUE(PumpUntil([&] { return d.GetDlgItem(IDC_NAME)->GetWindowTextLength() == 2; }));
        UiTesting::Click(d.GetDlgItem(IDC_NAME));
        PumpUntil([&] {
            return std::count(dialog.seenByDialog.begin(), dialog.seenByDialog.end(), WM_LBUTTONUP) > 0;
        });
        d.UpdateData(TRUE);
    });
    EXPECT_EQ(dialog.name, "ab");
    // The edit used both x itself: the dialog saw the other letters, but neither x.
    const auto count = [](const std::vector<UINT>& seen, UINT message) {
        return std::count(seen.begin(), seen.end(), message);
    };
    // "axbx" makes four characters at the edit, which uses both x, leaving a and b for the dialog.
    // The key-down messages are not filtered, so both sides see equally many.
    EXPECT_EQ(count(dialog.seenByEdit, WM_CHAR), 4);
    EXPECT_EQ(count(dialog.seenByDialog, WM_CHAR), 2);
    EXPECT_GE(count(dialog.seenByEdit, WM_KEYDOWN), 4);
    EXPECT_EQ(count(dialog.seenByDialog, WM_KEYDOWN), count(dialog.seenByEdit, WM_KEYDOWN));
    EXPECT_GE(count(dialog.seenByDialog, WM_LBUTTONDOWN), 1);
    EXPECT_GE(count(dialog.seenByDialog, WM_LBUTTONUP), 1);
}

// A button that notes the pings it gets.
class PingButton : public CButton {
public:
    std::vector<WPARAM> pings;

protected:
    LRESULT OnPing(WPARAM wParam, LPARAM) {
        pings.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PingButton, CButton)
    ON_MESSAGE(WM_PING, &PingButton::OnPing)
END_MESSAGE_MAP()

TEST(Dialogs, PostedMessagesArriveLaterThroughPreTranslateAndNotAfterTheWindowIsGone) {
    TestDialog dialog;
    PingButton button;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        EXPECT_TRUE(d.PostMessage(WM_PING, 1));
        EXPECT_TRUE(d.PostMessage(WM_PING, 2));
        // Posting only queues. No events have been processed since, so neither ping may have
        // arrived.
        EXPECT_TRUE(dialog.pings.empty());
        // A sent message runs its handler before the call returns, so it overtakes the two queued
        // ones and the order becomes 3, 1, 2.
        d.SendMessage(WM_PING, 3);
        EXPECT_EQ(dialog.pings, std::vector<WPARAM>{3});
        ASSERT_TRUE(PumpUntil([&] { return dialog.pings.size() == 3; }));
        EXPECT_EQ(dialog.pings, (std::vector<WPARAM>{3, 1, 2}));
        // Only the posted ones passed PreTranslateMessage.
        EXPECT_EQ(dialog.postedSeen, 2);

        ASSERT_TRUE(button.SubclassDlgItem(IDC_OTHER, &d));
        // Copied because DestroyWindow ends the tie between the object and its window, and the
        // handle is needed for the checks afterwards.
        const HWND buttonWindow = button.m_hWnd;
        EXPECT_TRUE(button.PostMessage(WM_PING, 4));
        // Ping 4 is still queued here. Pumping afterwards gives it the chance to be delivered, and
        // button.pings staying empty shows that it was dropped with its window.
        EXPECT_TRUE(button.DestroyWindow());
        Pump();
        EXPECT_FALSE(IsWindow(buttonWindow));
        EXPECT_FALSE(PostMessage(buttonWindow, WM_PING, 5));
    });
    EXPECT_TRUE(button.pings.empty());
    EXPECT_EQ(dialog.pings, (std::vector<WPARAM>{3, 1, 2}));
}

TEST(Dialogs, SystemMenuOpensOnTheFreeAreaAndOnAltSpace) {
    TestDialog dialog;
    // Takes the place of real popup menus for this scope and answers each with the custom item, so
    // that no menu waits for a choice and blocks the script.
    testsupport::RecordingPopupMenus menus(IDM_CUSTOM);
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        // A right-click on a button is the button's own.
        UiTesting::Click(d.GetDlgItem(IDC_GO), true);
        Pump();
        EXPECT_EQ(menus.shown, 0);
        // The free area, and a static on it.
        RECT client;
        d.GetClientRect(&client);
        // Three pixels in from the bottom right corner no control is in the way: Cancel ends at
        // 150 of 160 units across and 126 of 135 down, and the frame is hidden.
        UiTesting::ClickAt(&d, POINT{client.right - 3, client.bottom - 3}, true);
        EXPECT_TRUE(PumpUntil([&] { return menus.shown == 1; }));
        UiTesting::Click(d.GetDlgItem(IDC_LABEL), true);
        EXPECT_TRUE(PumpUntil([&] { return menus.shown == 2; }));
        UiTesting::PressKey(VK_SPACE, true);
        EXPECT_TRUE(PumpUntil([&] { return menus.shown == 3; }));
    });
    // The separator appears as an empty text.
    EXPECT_EQ(menus.Texts(), (std::vector<std::string>{"&Close", "", "&Custom"}));
    EXPECT_EQ(menus.owner, &dialog);
    // Each choice arrived as a system command with its id; the dialog kept running.
    std::vector<UINT> custom;
    // Other system commands may be recorded along the way, so only the custom ones are counted:
    // one for each of the three menus.
    for (UINT id : dialog.sysCommands) {
        if (id == IDM_CUSTOM) custom.push_back(id);
    }
    EXPECT_EQ(custom.size(), 3u);
}

TEST(Dialogs, TheCloseBoxAndTheSystemMenuCloseEndTheDialogWithCancel) {
    {
        TestDialog dialog;
        EXPECT_EQ(UiTesting::RunModal(dialog, [](CDialog& d) {
                      UiTesting::ClickCloseBox(&d);
                      // Lets the close take effect while the script is still inside the loop. A
                      // script that returned earlier would leave the dialog running, and the
                      // result would be IDABORT instead of IDCANCEL.
                      Pump();
                  }),
                  IDCANCEL);
        // The close box goes through OnSysCommand, once, and no other system command comes with
        // it.
        EXPECT_EQ(dialog.sysCommands, std::vector<UINT>{SC_CLOSE});
    }
    {
        TestDialog dialog;
        // Here the recorder picks Close, so Alt+Space alone leads to the end of the dialog.
        testsupport::RecordingPopupMenus menus(SC_CLOSE);
        EXPECT_EQ(UiTesting::RunModal(dialog, [](CDialog&) {
                      UiTesting::PressKey(VK_SPACE, true);
                      Pump();
                  }),
                  IDCANCEL);
    }
}

TEST(Dialogs, AFailingHandlerShowsItsReasonAndTheDialogRunsOn) {
    testsupport::RecordingMessages messages;
    TestDialog dialog;
    dialog.throwOnOther = true;
    const INT_PTR result = UiTesting::RunModal(dialog, [&](CDialog& d) {
        UiTesting::Click(d.GetDlgItem(IDC_OTHER));
        ASSERT_TRUE(PumpUntil([&] { return !messages.shown.empty(); }));
        // A second button answering after the failure shows that the exception left the modal loop
        // intact.
        UiTesting::Click(d.GetDlgItem(IDC_GO));
        EXPECT_TRUE(PumpUntil([&] { return dialog.goCount == 1; }));
    });
    // The dialog was still running when the script returned; had the exception ended it, the
    // result would differ.
    EXPECT_EQ(result, IDABORT);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The other button failed.");
    // The type also carries the button choice, so the icon bits are masked out before comparing.
    EXPECT_EQ(messages.shown[0].type & MB_ICONMASK, MB_ICONHAND);
}

TEST(Dialogs, HintsShowWhileActive) {
    TestDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        CToolTipCtrl hints;
        ASSERT_TRUE(hints.Create(&d));
        hints.Activate(TRUE);
        hints.AddTool(d.GetDlgItem(IDC_GO), "Runs it");
        // This overload takes a string resource id, and the hint shown is the resource's text.
        hints.AddTool(d.GetDlgItem(IDC_OTHER), IDS_PICK_END_HINT);
        EXPECT_EQ(UiTesting::HintOf(d.GetDlgItem(IDC_GO)), "Runs it");
        EXPECT_EQ(UiTesting::HintOf(d.GetDlgItem(IDC_OTHER)),
                  "Pick current selection start position in HexView as an end address");
        EXPECT_EQ(UiTesting::HintOf(d.GetDlgItem(IDCANCEL)), "");
        hints.Activate(FALSE);
        EXPECT_EQ(UiTesting::HintOf(d.GetDlgItem(IDC_GO)), "");
        // Deactivating only silences the hints: the tools stay registered and need not be added
        // again.
        hints.Activate(TRUE);
        EXPECT_EQ(UiTesting::HintOf(d.GetDlgItem(IDC_GO)), "Runs it");
    });
}

// Reads rectangles while it is built, before it shows, and folds itself at the hidden frame.
class FoldingDialog : public TestDialog {
public:
    RECT dialogBefore{};
    RECT goBefore{};
    RECT frameBefore{};

protected:
    // The rectangles are read after the base call and before the window shows. The new height is
    // the distance from the dialog's top to the frame's top, 130 of the 135 units, so all controls
    // above the frame stay in view.
    BOOL OnInitDialog() override {
        TestDialog::OnInitDialog();
        GetWindowRect(&dialogBefore);
        GetDlgItem(IDC_GO)->GetWindowRect(&goBefore);
        GetDlgItem(IDC_FRAME)->GetWindowRect(&frameBefore);
        MoveWindow(dialogBefore.left, dialogBefore.top, dialogBefore.right - dialogBefore.left,
                   frameBefore.top - dialogBefore.top, TRUE);
        return TRUE;
    }
};

// Moves a screen rectangle into the coordinates of another's top left corner, so that positions
// compare equal even if the dialog was moved when it was shown.
RECT Offset(const RECT& rect, const RECT& origin) {
    return RECT{rect.left - origin.left, rect.top - origin.top, rect.right - origin.left,
                rect.bottom - origin.top};
}

TEST(Dialogs, SizesReadBeforeTheDialogShowsMeanTheSameAfterAndMoveWindowResizesIt) {
    FoldingDialog dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        wxWindow* window = layer::ToWindow(d.m_hWnd);
        const wxSize full = layer::MapDialogRect(layer::DialogBaseUnits(window), 0, 0, 160, 135).GetSize();
        const wxRect frame = layer::MapDialogRect(layer::DialogBaseUnits(window), 5, 130, 145, 1);
        // Before it showed, the dialog's rectangle was its client area, and the controls stood
        // where the template puts them in it.
        EXPECT_EQ(dialog.dialogBefore.right - dialog.dialogBefore.left, full.x);
        EXPECT_EQ(dialog.dialogBefore.bottom - dialog.dialogBefore.top, full.y);
        EXPECT_EQ(Offset(dialog.frameBefore, dialog.dialogBefore).top, frame.y);

        // It shows folded at the frame's top, and its controls keep their places in it.
        RECT now;
        d.GetWindowRect(&now);
        RECT client;
        d.GetClientRect(&client);
        EXPECT_EQ(client.bottom, frame.y);
        EXPECT_EQ(client.right, full.x);
        // Window height and client height agree after showing too: the rectangle leaves out the
        // title bar. That is what makes heights read before and after showing interchangeable.
        EXPECT_EQ(now.bottom - now.top, frame.y);
        RECT go;
        d.GetDlgItem(IDC_GO)->GetWindowRect(&go);
        const RECT goInDialog = Offset(go, now);
        const RECT goBeforeInDialog = Offset(dialog.goBefore, dialog.dialogBefore);
        EXPECT_EQ(goInDialog.left, goBeforeInDialog.left);
        EXPECT_EQ(goInDialog.top, goBeforeInDialog.top);
        EXPECT_EQ(goInDialog.bottom, goBeforeInDialog.bottom);

        // The height read before it showed is its whole height again, and back, as often as
        // asked; the dialog stays where it is.
        for (int round = 0; round < 2; ++round) {
            d.MoveWindow(now.left, now.top, full.x, full.y, TRUE);
            Pump();
            d.GetClientRect(&client);
            EXPECT_EQ(client.bottom, full.y);
            d.MoveWindow(now.left, now.top, full.x, frame.y, TRUE);
            Pump();
            d.GetClientRect(&client);
            EXPECT_EQ(client.bottom, frame.y);
            RECT after;
            d.GetWindowRect(&after);
            EXPECT_EQ(after.left, now.left);
            EXPECT_EQ(after.top, now.top);
        }
    });
}

const DialogItemTemplate kOneItem[] = {
    {ControlClass::Button, IDOK, "OK", 10, 10, 50, 14,
     WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

const DialogTemplate kOneItemTemplate = {
    0, "One control", 120, 60, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
    "MS Shell Dlg", 8, kOneItem, 1,
};

// wxWidgets stretches the only child of a top-level window over the whole client area when it lays
// the window out without a sizer. A template with a single control must not fall under that rule.
TEST(Dialogs, AnOnlyControlKeepsItsPlace) {
    CDialog dialog;
    dialog.InitModalIndirect(&kOneItemTemplate);
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        wxWindow* window = layer::ToWindow(d.m_hWnd);
        const wxRect expected = layer::MapDialogRect(layer::DialogBaseUnits(window), 10, 10, 50, 14);
        // The layout runs on size events, so they have to be processed before the rectangle is
        // read.
        Pump();
        EXPECT_EQ(layer::ToWindow(d.GetDlgItem(IDOK)->m_hWnd)->GetRect(), expected);
    });
}

}  // namespace
