// Moving the focus between a dialog's controls with Tab and Shift+Tab: template order over the
// visible, enabled controls with WS_TABSTOP, from whichever control has the focus. A group of
// radio buttons is one stop, on its chosen button (the arrow keys move inside the group, as in
// every GTK dialog), and a control outside the dialog's client area (below a folded part of the
// dialog) is no stop.
#include <wx/radiobut.h>

#include "Layer.h"

using layer::FindRecord;
using layer::WindowRecord;

namespace {

bool IsTabStop(const WindowRecord& record, wxWindow* control) {
    if (record.kind == layer::WindowKind::RadioButton) {
        auto* radio = dynamic_cast<wxRadioButton*>(control);
        return radio != nullptr && radio->GetValue();
    }
    return (record.style & WS_TABSTOP) != 0;
}

}  // namespace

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
        if (record != nullptr && IsTabStop(*record, control) && control->IsShown() && control->IsEnabled() &&
            control->GetParent()->GetClientRect().Intersects(control->GetRect())) {
            return CWnd::FromHandle(layer::ToHandle(control));
        }
    }
    return nullptr;
}
