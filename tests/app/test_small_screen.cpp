// The main dialog on a screen lower than its template, as at GDK_SCALE=2 on a small screen: this
// program runs on such a screen under openbox (tests/app/CMakeLists.txt), whose frame and work
// area are a desktop's. Unfolded, the dialog is as tall as the work area leaves room for, frame
// included, and its hex view is lower by as much; the user cannot make it smaller than that;
// folding and unfolding return to those heights.
#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/toplevel.h>

#include "ExtractDlg.h"
#include "HexEditBase.h"
#include "Layer.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiTesting.h"

namespace {

using UiTesting::Pump;
using UiTesting::PumpUntil;
using UiTesting::RectInDialog;

wxSize ClientSizeOf(CDialog& d) {
    RECT client;
    d.GetClientRect(&client);
    return wxSize(client.right, client.bottom);
}

void Toggle(CDialog& d) {
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HEXVIEW_TOGGLE, BN_CLICKED), 0);
    Pump();
}

TEST(SmallScreenTest, TheUnfoldedDialogIsAsTallAsTheWorkAreaWithALowerView) {
    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(20000));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        wxWindow* window = layer::ToWindow(d.m_hWnd);
        const wxSize baseUnits = layer::DialogBaseUnits(window);
        const wxSize full = layer::MapDialogRect(baseUnits, 0, 0, 284, 294).GetSize();
        const int folded = RectInDialog(d.GetDlgItem(IDC_DIVIDER)).top;
        // The window manager's frame is known once the dialog shows.
        ASSERT_TRUE(PumpUntil([&] { return window->GetSize() != window->GetClientSize(); }))
            << "no window manager frames the dialog: " << window->GetSize().x << "x" << window->GetSize().y
            << " client " << window->GetClientSize().x << "x" << window->GetClientSize().y;
        const wxRect area = wxDisplay(static_cast<unsigned>(wxDisplay::GetFromWindow(window))).GetClientArea();
        const wxSize frame = window->GetSize() - window->GetClientSize();
        const int room = area.height - frame.y;
        ASSERT_GT(full.y, room) << "this screen (" << area.width << "x" << area.height
                                << ") leaves room for the whole template";
        ASSERT_LT(folded, room);
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x, folded)) << "folded, the dialog fits";

        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(path.c_str());
        Toggle(d);
        ASSERT_TRUE(PumpUntil([&] { return ClientSizeOf(d).y != folded; }));
        Pump();
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x, room)) << "as tall as the work area leaves room for";
        const wxRect outer = window->GetScreenRect();
        EXPECT_GE(outer.GetTop(), area.GetTop());
        EXPECT_LE(outer.GetBottom(), area.GetBottom()) << "the frame stays on the screen";

        // The view is lower by what the work area lacks; the search row and the status line show.
        auto* view = dynamic_cast<CHexEditBase*>(d.GetDlgItem(IDC_HEXVIEW));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->HasData());
        const wxRect viewInTemplate = layer::MapDialogRect(baseUnits, 1, 173, 282, 82);
        const RECT viewNow = RectInDialog(view);
        EXPECT_EQ(viewNow.top, viewInTemplate.GetTop());
        EXPECT_EQ(viewNow.bottom - viewNow.top, viewInTemplate.height - (full.y - room));
        const HexLayout& layout = view->GetGeometry().Layout();
        EXPECT_EQ(layout.nFullRows, hexview::ViewHeight(layout) / layout.nRowHeight);
        EXPECT_GE(layout.nFullRows, 1u);
        EXPECT_LE(RectInDialog(d.GetDlgItem(IDC_PANEL_HELP)).bottom, room) << "the status line shows";
        EXPECT_LT(RectInDialog(d.GetDlgItem(IDC_SEARCH_TEXT)).bottom,
                  RectInDialog(d.GetDlgItem(IDC_PANEL_HELP)).top);

        // The work area's height is the smallest; the window manager keeps it.
        const UiTesting::SizeLimits limits = UiTesting::SizeLimitsOf(&d);
        EXPECT_EQ(limits.minWidth, full.x);
        EXPECT_EQ(limits.minHeight, room);
        UiTesting::ResizeAsTheUser(&d, full.x - 50, room - 100);
        Pump();
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x, room));
        ASSERT_TRUE(UiTesting::ResizeAsTheUser(&d, full.x + 40, room));
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x + 40, room));

        // Folding and unfolding.
        Toggle(d);
        ASSERT_TRUE(PumpUntil([&] { return ClientSizeOf(d).y == folded; }));
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x + 40, folded));
        Toggle(d);
        ASSERT_TRUE(PumpUntil([&] { return ClientSizeOf(d).y == room; }));
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x + 40, room));
    });
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
