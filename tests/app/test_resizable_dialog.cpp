// The main dialog's size: it can be made larger than its template, never smaller; the extra
// height goes to the hex view while the panel is unfolded, the extra width to the fields and the
// view, whose bytes per row follow its width; folding keeps the width and returns to the folded
// height, unfolding to the last unfolded height. The user's resizing comes from outside the
// program, as a window manager's does (UiTesting::ResizeAsTheUser). The dialog on a screen lower
// than its template: test_small_screen.cpp.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ExtractDlg.h"
#include "HexEditBase.h"
#include "Layer.h"
#include "Recorders.h"
#include "TestFiles.h"
#include "UiTesting.h"

namespace {

using UiTesting::Pump;
using UiTesting::RectInDialog;

CHexEditBase& ViewOf(CDialog& dialog) {
    auto* view = dynamic_cast<CHexEditBase*>(dialog.GetDlgItem(IDC_HEXVIEW));
    EXPECT_NE(view, nullptr) << "1012 is the hex view";
    return *view;
}

wxSize ClientSizeOf(CDialog& d) {
    RECT client;
    d.GetClientRect(&client);
    return wxSize(client.right, client.bottom);
}

// The template's client size in pixels, and the folded height: the hidden divider's top.
wxSize TemplateSize(CDialog& d) {
    return layer::MapDialogRect(layer::DialogBaseUnits(layer::ToWindow(d.m_hWnd)), 0, 0, 284, 294).GetSize();
}
int FoldedHeight(CDialog& d) { return RectInDialog(d.GetDlgItem(IDC_DIVIDER)).top; }

void Toggle(CDialog& d) {
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_HEXVIEW_TOGGLE, BN_CLICKED), 0);
    Pump();
}

class ResizableDialogTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::RecordingMessages messages;
};

TEST_F(ResizableDialogTest, TheDialogGrowsButNeverGetsSmallerThanItsTemplate) {
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        const wxSize full = TemplateSize(d);
        const int folded = FoldedHeight(d);
        ASSERT_GT(folded, 0);
        ASSERT_LT(folded, full.y);

        // Folded, the window manager is told that only the width may change, from the
        // template's width up.
        UiTesting::SizeLimits limits = UiTesting::SizeLimitsOf(&d);
        EXPECT_EQ(limits.minWidth, full.x);
        EXPECT_EQ(limits.maxWidth, -1);
        EXPECT_EQ(limits.minHeight, folded);
        EXPECT_EQ(limits.maxHeight, folded);
        ASSERT_TRUE(UiTesting::ResizeAsTheUser(&d, full.x - 100, folded - 40));
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x, folded));
        ASSERT_TRUE(UiTesting::ResizeAsTheUser(&d, full.x + 120, folded + 80));
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x + 120, folded)) << "folded, only wider";

        // Unfolded: the template's height at the width the user gave it; larger in both
        // directions, never smaller than the template.
        Toggle(d);
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x + 120, full.y));
        limits = UiTesting::SizeLimitsOf(&d);
        EXPECT_EQ(limits.minWidth, full.x);
        EXPECT_EQ(limits.minHeight, full.y);
        EXPECT_EQ(limits.maxWidth, -1);
        EXPECT_EQ(limits.maxHeight, -1);
        ASSERT_TRUE(UiTesting::ResizeAsTheUser(&d, full.x - 60, full.y - 60));
        EXPECT_EQ(ClientSizeOf(d), full);
        ASSERT_TRUE(UiTesting::ResizeAsTheUser(&d, full.x + 200, full.y + 150));
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x + 200, full.y + 150));
    });
}

TEST_F(ResizableDialogTest, FoldingKeepsTheWidthAndUnfoldingReturnsToTheLastUnfoldedHeight) {
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        const wxSize full = TemplateSize(d);
        const int folded = FoldedHeight(d);
        RECT start;
        d.GetWindowRect(&start);
        struct Step {
            const char* what;
            bool toggle;      // click the toggle, or else resize to `resize`
            wxSize resize;
            wxSize expected;  // the client size after the step
        };
        const Step steps[] = {
            {"unfolded", true, {}, full},
            {"made larger unfolded", false, {full.x + 200, full.y + 150}, {full.x + 200, full.y + 150}},
            {"folded", true, {}, {full.x + 200, folded}},
            {"made narrower folded", false, {full.x + 60, folded}, {full.x + 60, folded}},
            {"unfolded again", true, {}, {full.x + 60, full.y + 150}},
            {"made lower unfolded", false, {full.x + 60, full.y + 30}, {full.x + 60, full.y + 30}},
            {"folded again", true, {}, {full.x + 60, folded}},
            {"unfolded once more", true, {}, {full.x + 60, full.y + 30}},
        };
        for (const Step& step : steps) {
            if (step.toggle) {
                Toggle(d);
            } else {
                ASSERT_TRUE(UiTesting::ResizeAsTheUser(&d, step.resize.x, step.resize.y)) << step.what;
            }
            EXPECT_EQ(ClientSizeOf(d), step.expected) << step.what;
            RECT now;
            d.GetWindowRect(&now);
            EXPECT_EQ(now.left, start.left) << step.what << ": the dialog stays where it is";
            EXPECT_EQ(now.top, start.top) << step.what << ": the dialog stays where it is";
        }
    });
}

// Where each control goes when the unfolded dialog grows by (dx, dy): the layout beside the
// template (res/Dialogs.cpp), seen from outside.
TEST_F(ResizableDialogTest, TheExtraHeightGoesToTheViewAndTheExtraWidthToTheFieldsAndTheView) {
    const std::string path = folder / "input.bin";
    testsupport::WriteBytes(path, testsupport::PatternBytes(20000));
    CExtractDlg dialog;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        d.GetDlgItem(IDC_INPUT_FILE)->SetWindowText(path.c_str());
        Toggle(d);
        CHexEditBase& view = ViewOf(d);
        ASSERT_TRUE(view.HasData());
        const wxSize full = TemplateSize(d);
        ASSERT_EQ(ClientSizeOf(d), full);

        enum Follows { Stays, Wider, Right, Taller, Down, WiderDown, RightDown, WiderTaller };
        const std::map<int, Follows> rules = {
            {IDC_INPUT_FILE, Wider},       {IDC_BROWSE_INPUT, Right},      {IDC_OUTPUT_FILE, Wider},
            {IDC_BROWSE_OUTPUT, Right},    {IDC_MODE_COPY, Stays},         {IDC_MODE_CUT, Stays},
            {IDC_PARAMETERS_BOX, Wider},   {IDC_RANGE_BOX, Right},         {IDC_START_LABEL, Right},
            {IDC_START, Right},            {IDC_PICK_START, Right},        {IDC_END_ADDRESS, Right},
            {IDC_END_OFFSET, Right},       {IDC_END, Right},               {IDC_PICK_END, Right},
            {IDC_HEXVIEW_TOGGLE, Stays},   {IDC_PROCEED, Right},           {IDCANCEL, Right},
            {IDC_DIVIDER, Wider},          {IDC_HEXVIEW, WiderTaller},     {IDC_FIND_TEXT_LABEL, Down},
            {IDC_SEARCH_TEXT, WiderDown},  {IDC_FIND_NEXT, RightDown},     {IDC_PANEL_HELP, WiderDown},
        };
        std::map<int, RECT> before;
        for (const auto& [id, rule] : rules) before[id] = RectInDialog(d.GetDlgItem(id));
        const HexLayout layoutBefore = view.GetGeometry().Layout();

        const int dx = 240, dy = 160;
        ASSERT_TRUE(UiTesting::ResizeAsTheUser(&d, full.x + dx, full.y + dy));
        Pump();
        for (const auto& [id, rule] : rules) {
            const RECT from = before[id];
            const RECT to = RectInDialog(d.GetDlgItem(id));
            const bool wider = rule == Wider || rule == WiderDown || rule == WiderTaller;
            const bool right = rule == Right || rule == RightDown;
            const bool down = rule == Down || rule == WiderDown || rule == RightDown;
            const bool taller = rule == Taller || rule == WiderTaller;
            // A one-line label may stand wider than its rectangle when its text is wider: its
            // left edge and its width count.
            EXPECT_EQ(to.left, from.left + (right ? dx : 0)) << "control " << id;
            EXPECT_EQ(to.right - to.left, from.right - from.left + (wider ? dx : 0)) << "control " << id;
            EXPECT_EQ(to.top, from.top + (down ? dy : 0)) << "control " << id;
            EXPECT_EQ(to.bottom - to.top, from.bottom - from.top + (taller ? dy : 0)) << "control " << id;
        }
        EXPECT_LE(RectInDialog(d.GetDlgItem(IDC_PANEL_HELP)).bottom, full.y + dy) << "the status line shows";

        // The view: more rows in its greater height, and as many bytes a row as its width takes
        // (its auto-fit rule: one more byte, four cells, would not fit).
        const hexview::LayoutResult& after = view.GetGeometry().Result();
        EXPECT_EQ(hexview::ViewHeight(after.layout), hexview::ViewHeight(layoutBefore) + dy);
        EXPECT_EQ(after.layout.nFullRows, hexview::ViewHeight(after.layout) / after.layout.nRowHeight);
        EXPECT_GT(after.layout.nFullRows, layoutBefore.nFullRows);
        EXPECT_EQ(hexview::ViewWidth(after.layout), hexview::ViewWidth(layoutBefore) + dx);
        EXPECT_GT(after.layout.nBytesPerRow, layoutBefore.nBytesPerRow);
        EXPECT_LE(after.nContentWidth, hexview::ViewWidth(after.layout));
        EXPECT_GT(after.nContentWidth + 4 * after.layout.nCharWidth, hexview::ViewWidth(after.layout));

        // Folded, the controls above the divider keep their places at the new width, and the
        // panel's controls wait below the folded edge where they stood.
        Toggle(d);
        EXPECT_EQ(ClientSizeOf(d), wxSize(full.x + dx, FoldedHeight(d)));
        EXPECT_EQ(RectInDialog(d.GetDlgItem(IDC_BROWSE_INPUT)).left, before[IDC_BROWSE_INPUT].left + dx);
        EXPECT_EQ(RectInDialog(d.GetDlgItem(IDC_SEARCH_TEXT)).top, before[IDC_SEARCH_TEXT].top);
        EXPECT_EQ(RectInDialog(&view).bottom, before[IDC_HEXVIEW].bottom);
    });
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
