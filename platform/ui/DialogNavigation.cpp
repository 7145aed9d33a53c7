// Moving the focus between a dialog's controls with Tab and Shift+Tab: template order over the
// visible, enabled controls with WS_TABSTOP, from whichever control has the focus.
#include "Layer.h"

using layer::FindRecord;
using layer::WindowRecord;

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    WindowRecord* dialog = FindRecord(m_hWnd);
    if (dialog == nullptr) return nullptr;
    const std::vector<wxWindow*>& controls = dialog->controls;
    const std::size_t count = controls.size();
    if (count == 0) return nullptr;

    wxWindow* current = pWndCtl != nullptr ? layer::ToWindow(pWndCtl->m_hWnd) : nullptr;
    std::size_t start = count;  // not one of the dialog's controls
    for (std::size_t i = 0; current != nullptr && i < count; ++i) {
        if (controls[i] == current) start = i;
    }
    for (std::size_t step = 1; step <= count; ++step) {
        std::size_t index;
        if (start == count) {
            index = bPrevious ? count - step : step - 1;
        } else {
            index = bPrevious ? (start + count - step) % count : (start + step) % count;
        }
        wxWindow* control = controls[index];
        const WindowRecord* record = FindRecord(control);
        if (record != nullptr && (record->style & WS_TABSTOP) && control->IsShown() &&
            control->IsEnabled()) {
            return CWnd::FromHandle(layer::ToHandle(control));
        }
    }
    return nullptr;
}
