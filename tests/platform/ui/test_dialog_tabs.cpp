// Tab and Shift+Tab in the main dialog: template order over the visible, enabled controls with
// WS_TABSTOP, from wherever the focus is (also a radio button, which has no WS_TABSTOP but takes
// the focus when clicked or chosen by its mnemonic), wrapping round at both ends.
#include <gtest/gtest.h>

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
        {IDC_START, Reach::SetFocus, 0, false, 0, IDC_END},
        {IDC_PROCEED, Reach::SetFocus, 0, false, 0, kCloseId},
        {IDC_PICK_END, Reach::SetFocus, 0, false, 0, IDC_INPUT_FILE},  // wraps to the first
        {IDC_INPUT_FILE, Reach::SetFocus, 0, true, 0, IDC_PICK_END},   // and back to the last
    };
    for (const Case& c : cases) {
        CDialog dialog(IDD_EXTRACT_DIALOG);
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

}  // namespace
