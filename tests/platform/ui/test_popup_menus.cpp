// The desktop's own popup menus, as the system menu and context menus show them: chosen with
// the keyboard, with the program's command ids, those above the toolkit's range included.
#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "DialogTemplate.h"
#include "Layer.h"
#include "Menu.h"
#include "UiTesting.h"

namespace {

const DialogItemTemplate kItems[] = {
    {ControlClass::Button, IDOK, "OK", 10, 10, 50, 14,
     WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP},
};

const DialogTemplate kTemplate = {
    0, "Menu test", 120, 60, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0,
    "MS Shell Dlg", 8, kItems, sizeof(kItems) / sizeof(kItems[0]),
};

class MenuDialog : public CDialog {
public:
    MenuDialog() { InitModalIndirect(&kTemplate); }
};

// The toolkit's assertions, which would otherwise stop the test with a window of their own.
std::vector<std::string> g_assertions;

void NoteAssertion(const wxString&, int, const wxString&, const wxString& condition,
                   const wxString&) {
    g_assertions.push_back(layer::FromWx(condition));
}

TEST(PopupMenus, TheDesktopsMenuReturnsTheProgramsCommandIds) {
    struct Case {
        UINT key;  // pressed once the menu is open, then Enter
        UINT chosen;
    };
    // Up from no selection reaches the last item, Down the first.
    const Case cases[] = {{VK_UP, 0x0010}, {VK_DOWN, SC_CLOSE}, {VK_ESCAPE, 0}};
    g_assertions.clear();
    const wxAssertHandler_t previous = wxSetAssertHandler(NoteAssertion);
    for (const Case& c : cases) {
        MenuDialog dialog;
        UINT chosen = 12345;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            CMenu menu;
            menu.CreatePopupMenu();
            menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close");
            menu.AppendMenu(MF_SEPARATOR);
            menu.AppendMenu(MF_STRING, 0x0010, "&About");
            // The menu runs its own loop; the keys come from there.
            wxTimer keys;
            keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                wxUIActionSimulator simulator;
                simulator.Char(layer::WxKeyFromVirtualKey(c.key));
                if (c.key != VK_ESCAPE) simulator.Char(WXK_RETURN);
            });
            keys.StartOnce(500);
            RECT client;
            d.GetClientRect(&client);
            POINT point = {client.right / 2, client.bottom - 4};
            d.ClientToScreen(&point);
            chosen = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, point.x, point.y, &d));
        });
        EXPECT_EQ(chosen, c.chosen) << "key " << c.key;
    }
    wxSetAssertHandler(previous);
    EXPECT_TRUE(g_assertions.empty()) << g_assertions.front();
}

}  // namespace
