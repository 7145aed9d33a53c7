// Tab and Shift+Tab in the main dialog: template order over the visible, enabled controls with
// WS_TABSTOP, from wherever the focus is, wrapping round at both ends. A group of radio buttons
// is one stop, on its chosen button (the arrow keys move inside it); a control below the
// dialog's client area, as the folded panel's, is none.
#include <gtest/gtest.h>

#include <vector>

#include "Controls.h"
#include "Resource.h"
#include "UiTesting.h"

namespace {

using UiTesting::PumpUntil;

constexpr int kCloseId = IDCANCEL;

int FocusedId() {
    CWnd* focus = CWnd::GetFocus();
    return focus != nullptr ? focus->GetDlgCtrlID() : 0;
}

TEST(DialogTabs, TabFollowsTemplateOrderFromAnyFocusedControl) {
    enum class Reach { Click, Mnemonic, SetFocus };
    struct Case {
        int from;
        Reach reach;
        UINT mnemonic;
        bool shift;
        int disabled;  // a control to disable first, or 0
        int to;
    };
    const Case cases[] = {
        {IDC_END_OFFSET, Reach::Click, 0, false, 0, IDC_END},
        {IDC_END_OFFSET, Reach::Mnemonic, 'F', false, 0, IDC_END},
        {IDC_END_OFFSET, Reach::Click, 0, true, 0, IDC_START},
        {IDC_MODE_CUT, Reach::Click, 0, false, 0, IDC_START},
        {IDC_MODE_COPY, Reach::Click, 0, true, 0, IDC_BROWSE_OUTPUT},
        {IDC_END_ADDRESS, Reach::Click, 0, false, IDC_END, IDC_PROCEED},
        {IDC_START, Reach::SetFocus, 0, false, 0, IDC_END_ADDRESS},  // the group's chosen button
        {IDC_END, Reach::SetFocus, 0, true, 0, IDC_END_ADDRESS},
        {IDC_BROWSE_OUTPUT, Reach::SetFocus, 0, false, 0, IDC_MODE_COPY},
        {IDC_END_ADDRESS, Reach::SetFocus, 0, false, 0, IDC_END},
        {IDC_PROCEED, Reach::SetFocus, 0, false, 0, kCloseId},
        {IDC_PICK_END, Reach::SetFocus, 0, false, 0, IDC_INPUT_FILE},  // wraps to the first
        {IDC_INPUT_FILE, Reach::SetFocus, 0, true, 0, IDC_PICK_END},   // and back to the last
    };
    for (const Case& c : cases) {
        CDialog dialog(IDD_EXTRACT_DIALOG);
        // Whichever radio button was reached by a click is its group's chosen one; the others
        // start with the first of each group chosen.
        int reached = 0;
        int landed = 0;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            if (c.disabled != 0) d.GetDlgItem(c.disabled)->EnableWindow(FALSE);
            CWnd* from = d.GetDlgItem(c.from);
            switch (c.reach) {
            case Reach::Click:
                UiTesting::Click(from);
                break;
            case Reach::Mnemonic:
                UiTesting::PressKey(c.mnemonic, true);
                break;
            case Reach::SetFocus:
                from->SetFocus();
                break;
            }
            PumpUntil([&]() { return FocusedId() == c.from; });
            reached = FocusedId();
            UiTesting::PressKey(VK_TAB, false, c.shift);
            PumpUntil([&]() { return FocusedId() == c.to; }, 1000);
            landed = FocusedId();
            d.EndDialog(IDOK);
        });
        EXPECT_EQ(reached, c.from);
        EXPECT_EQ(landed, c.to) << "from " << c.from << (c.shift ? " with Shift" : "");
    }
}

// The chosen button of a group is its stop, whichever it is; a control outside the client area
// is skipped.
TEST(DialogTabs, AGroupStopsOnItsChosenButtonAndControlsOutsideTheClientAreaAreSkipped) {
    CDialog dialog(IDD_EXTRACT_DIALOG);
    std::vector<int> landed;
    UiTesting::RunModal(dialog, [&](CDialog& d) {
        static_cast<CButton*>(d.GetDlgItem(IDC_MODE_COPY))->SetCheck(BST_UNCHECKED);
        static_cast<CButton*>(d.GetDlgItem(IDC_MODE_CUT))->SetCheck(BST_CHECKED);
        // Only the upper part shows: the dialog ends above the hex view's divider.
        RECT window, divider;
        d.GetWindowRect(&window);
        d.GetDlgItem(IDC_DIVIDER)->GetWindowRect(&divider);
        d.MoveWindow(window.left, window.top, window.right - window.left, divider.top - window.top, TRUE);
        d.GetDlgItem(IDC_BROWSE_OUTPUT)->SetFocus();
        ASSERT_TRUE(PumpUntil([&]() { return FocusedId() == IDC_BROWSE_OUTPUT; }));
        for (int i = 0; i < 8; ++i) {
            const int before = FocusedId();
            UiTesting::PressKey(VK_TAB);
            PumpUntil([&]() { return FocusedId() != before; }, 1000);
            landed.push_back(FocusedId());
        }
        d.EndDialog(IDOK);
    });
    // The view, the search text and Find next lie below the client area; the two picks, last in
    // the template, stand beside the addresses.
    const std::vector<int> expected = {IDC_MODE_CUT, IDC_START, IDC_END_ADDRESS,    IDC_END,
                                       IDC_PROCEED,  kCloseId,  IDC_HEXVIEW_TOGGLE, IDC_PICK_START};
    EXPECT_EQ(landed, expected);
}

// Inside a group of radio buttons the arrow keys move the choice, as in every GTK dialog: the
// buttons after the group's first have no tab stop, but the toolkit must still be able to focus
// them.
TEST(DialogTabs, TheArrowKeysMoveTheChoiceInsideAGroup) {
    struct Step {
        UINT key;
        int chosen;
    };
    const struct {
        int from;
        std::vector<Step> steps;
    } groups[] = {
        {IDC_MODE_COPY, {{VK_DOWN, IDC_MODE_CUT}, {VK_DOWN, IDC_MODE_INSERT}, {VK_UP, IDC_MODE_CUT}}},
        {IDC_END_ADDRESS, {{VK_DOWN, IDC_END_OFFSET}, {VK_UP, IDC_END_ADDRESS}}},
    };
    for (const auto& group : groups) {
        CDialog dialog(IDD_EXTRACT_DIALOG);
        std::vector<int> chosen, expected;
        UiTesting::RunModal(dialog, [&](CDialog& d) {
            UiTesting::Click(d.GetDlgItem(group.from));
            ASSERT_TRUE(PumpUntil([&]() { return FocusedId() == group.from; }));
            for (const Step& step : group.steps) {
                expected.push_back(step.chosen);
                UiTesting::PressKey(step.key);
                const auto checked = [&] {
                    return static_cast<CButton*>(d.GetDlgItem(step.chosen))->GetCheck() == BST_CHECKED;
                };
                PumpUntil(checked, 1000);
                chosen.push_back(checked() && FocusedId() == step.chosen ? step.chosen : FocusedId());
            }
            d.EndDialog(IDOK);
        });
        EXPECT_EQ(chosen, expected) << "from " << group.from;
    }
}

}  // namespace
