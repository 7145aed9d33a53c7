// Dialogs: the modal run, the dialog keys, and the data exchange with the controls.
#include <stdexcept>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/utils.h>
#include <gtk/gtk.h>

#include "DialogTemplate.h"
#include "Layer.h"
#include "ProgramResources.h"
#include "WinApp.h"

using layer::FindRecord;
using layer::ToWindow;
using layer::WindowKind;
using layer::WindowRecord;

namespace layer {
namespace {

// The modal dialogs that run, the innermost last.
std::vector<CDialog*>& ModalDialogs() {
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

std::function<void(CDialog&)>& NextModalDialogHook() {
    static std::function<void(CDialog&)> hook;
    return hook;
}

}  // namespace

CDialog* InnermostModalDialog() {
    return ModalDialogs().empty() ? nullptr : ModalDialogs().back();
}

void PushModalDialog(CDialog* dialog) { ModalDialogs().push_back(dialog); }

// Looks for the dialog instead of dropping the last entry, so the others stay in order even if it
// is not the innermost.
void PopModalDialog(CDialog* dialog) {
    auto& dialogs = ModalDialogs();
    for (auto it = dialogs.end(); it != dialogs.begin();) {
        --it;
        if (*it == dialog) {
            dialogs.erase(it);
            return;
        }
    }
}

void SetNextModalDialogHook(std::function<void(CDialog&)> hook) {
    NextModalDialogHook() = std::move(hook);
}

// Empties the slot before the hook runs, so each hook serves one dialog, and one that sets the
// next hook does not lose it. A moved-from std::function has no defined content, hence the
// explicit null.
std::function<void(CDialog&)> TakeNextModalDialogHook() {
    std::function<void(CDialog&)> hook = std::move(NextModalDialogHook());
    NextModalDialogHook() = nullptr;
    return hook;
}

}  // namespace layer

// ---------------------------------------------------------------------------------------------
// Data exchange

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// A missing control means that template and program do not match, so it ends in an exception
// rather than in a null handle that each DDX function would have to check.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    CWnd* control = m_pDlgWnd->GetDlgItem(nIDC);
    if (control == nullptr) {
        throw std::logic_error("The dialog has no control " + std::to_string(nIDC) + ".");
    }
    return control->m_hWnd;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) { return PrepareCtrl(nIDC); }

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    CWnd* control = CWnd::FromHandle(pDX->PrepareEditCtrl(nIDC));
    if (pDX->m_bSaveAndValidate) {
        control->GetWindowText(value);
    } else {
        control->SetWindowText(value.c_str());
    }
}

// Exchanges the position of the checked button in the group that starts at nIDC. Other controls
// within the group are passed over without counting: for a radio button, a label and two more
// radio buttons, the last one is number 2. When loading, a value that matches no position, such as
// -1, changes nothing.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    const HWND first = pDX->PrepareCtrl(nIDC);
    WindowRecord* dialog = FindRecord(pDX->m_pDlgWnd->m_hWnd);
    const std::vector<wxWindow*>& controls = dialog->controls;
    std::size_t start = 0;
    while (start < controls.size() && layer::ToHandle(controls[start]) != first) ++start;

    // Stays -1 when no button of the group is checked.
    if (pDX->m_bSaveAndValidate) value = -1;
    int index = 0;
    for (std::size_t i = start; i < controls.size(); ++i) {
        WindowRecord* record = FindRecord(controls[i]);
        if (record == nullptr) continue;
        // The next control with WS_GROUP begins another group. The first control is exempt, since
        // it normally carries that style itself.
        if (i != start && (record->style & WS_GROUP)) break;
        if (record->kind != WindowKind::RadioButton) continue;
        auto* radio = static_cast<wxRadioButton*>(record->window);
        if (pDX->m_bSaveAndValidate) {
            if (radio->GetValue()) value = index;
        } else if (index == value) {
            // Checking one button of a group unchecks the others.
            radio->SetValue(true);
        }
        ++index;
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // UpdateData comes through here on every exchange, but the binding is made only once; from
    // then on the object has its handle.
    if (rControl.m_hWnd != nullptr) return;
    if (!rControl.SubclassWindow(pDX->PrepareCtrl(nIDC))) {
        throw std::logic_error("Control " + std::to_string(nIDC) + " is bound twice.");
    }
}

// ---------------------------------------------------------------------------------------------
// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::CDialog() = default;

// Only the pointer is kept, so the template must live until DoModal has used it. DoModal prefers
// it to the template id.
BOOL CDialog::InitModalIndirect(const DialogTemplate* pTemplate, CWnd* pParentWnd) {
    m_pTemplate = pTemplate;
    m_pParentWnd = pParentWnd;
    return pTemplate != nullptr ? TRUE : FALSE;
}

// Builds the window, lets WM_INITDIALOG fill it, runs the modal loop and destroys the window. The
// result is the one given to EndDialog, or -1 when there is no template, the object already has a
// window, or the window goes without EndDialog.
INT_PTR CDialog::DoModal() {
    const DialogTemplate* dialogTemplate =
        m_pTemplate != nullptr ? m_pTemplate : FindProgramDialogTemplate(m_nIDTemplate);
    if (dialogTemplate == nullptr || m_hWnd != nullptr) return -1;

    // Without a parent of its own, a dialog belongs to the dialog that runs beneath it.
    wxWindow* parent = nullptr;
    if (m_pParentWnd != nullptr) {
        parent = ToWindow(m_pParentWnd->m_hWnd);
    } else if (CDialog* beneath = layer::InnermostModalDialog()) {
        parent = ToWindow(beneath->m_hWnd);
    }
    layer::BuildDialogWindow(*this, *dialogTemplate, parent);
    auto* window = static_cast<wxDialog*>(ToWindow(m_hWnd));

    // Both are reset for each run, as the same object may be run again.
    m_nModalResult = -1;
    m_bEnded = false;
    layer::PushModalDialog(this);
    // Takes the dialog off the stack however this function is left, also by an exception. On the
    // normal way that happens after DestroyWindow, so the dialog counts as the innermost until its
    // window is destroyed.
    struct Pop {
        CDialog* dialog;
        ~Pop() { layer::PopModalDialog(dialog); }
    } pop{this};

    // The first control in template order that has WS_TABSTOP, is shown and is enabled. It travels
    // as the wParam of WM_INITDIALOG, and HandleInitDialog gives it the focus.
    HWND firstTabStop = nullptr;
    for (wxWindow* control : FindRecord(m_hWnd)->controls) {
        WindowRecord* record = FindRecord(control);
        if ((record->style & WS_TABSTOP) && control->IsShown() && control->IsEnabled()) {
            firstTabStop = layer::ToHandle(control);
            break;
        }
    }
    layer::DispatchFromToolkit(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), 0);

    // The init handler may have called EndDialog or destroyed the window. In both cases there is
    // no loop to run, and `window` must not be used in the second.
    if (!m_bEnded && ToWindow(m_hWnd) == window) {
        if (parent != nullptr) {
            window->CentreOnParent();
        } else {
            window->CentreOnScreen();
        }
        if (auto hook = layer::TakeNextModalDialogHook()) {
            // Queued, so that the hook runs from the modal loop with the dialog up. A dialog that
            // ended during its initialization never takes the hook and leaves it to the next one.
            window->CallAfter([this, hook]() { hook(*this); });
        }
        m_bInModalLoop = true;
        window->ShowModal();
        m_bInModalLoop = false;
    }
    DestroyWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    const DialogTemplate* dialogTemplate = FindProgramDialogTemplate(m_nIDTemplate);
    if (dialogTemplate == nullptr || m_hWnd != nullptr) return FALSE;
    wxWindow* parent = pParentWnd != nullptr ? ToWindow(pParentWnd->m_hWnd) : nullptr;
    layer::BuildDialogWindow(*this, *dialogTemplate, parent);
    wxWindow* window = ToWindow(m_hWnd);
    // GTK gives the input of a window group only to the window on top of the group's grabs (the
    // modal dialog that runs): once shown, the modeless window moves to a group of its own and
    // holds that group's grab, so that it and the modal dialog both take input.
    GtkWidget* widget = window->GetHandle();
    window->Bind(wxEVT_SHOW, [window, widget](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown()) return;
        window->CallAfter([widget]() {
            // A window that has its own group went through this at an earlier show; a second grab
            // must not be added.
            if (gtk_window_has_group(GTK_WINDOW(widget))) return;
            GtkWindowGroup* own = gtk_window_group_new();
            gtk_window_group_add_window(own, GTK_WINDOW(widget));
            // The window holds its own reference to the group, so the one from
            // gtk_window_group_new is given back here.
            g_object_unref(own);
            gtk_grab_add(widget);
        });
    });
    HWND firstTabStop = nullptr;
    for (wxWindow* control : FindRecord(m_hWnd)->controls) {
        WindowRecord* record = FindRecord(control);
        if ((record->style & WS_TABSTOP) && control->IsShown() && control->IsEnabled()) {
            firstTabStop = layer::ToHandle(control);
            break;
        }
    }
    layer::DispatchFromToolkit(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), 0);
    // Without WS_VISIBLE in the template, showing the window is left to the caller. The handle is
    // compared first, because the init handler may have destroyed the window.
    if (ToWindow(m_hWnd) == window && (dialogTemplate->style & WS_VISIBLE)) window->Show();
    return m_hWnd != nullptr ? TRUE : FALSE;
}

// During WM_INITDIALOG no loop runs yet, so only the result and m_bEnded are noted, and DoModal
// then skips the loop. Inside the loop, EndModal makes ShowModal return. A modeless dialog just
// stores the result: its window stays until it is destroyed.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    auto* window = static_cast<wxDialog*>(ToWindow(m_hWnd));
    if (m_bInModalLoop && window != nullptr && window->IsModal()) window->EndModal(nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnInitDialog() {
    // Fills the controls and binds the members that DDX_Control names, so an override must call
    // this before it uses those members.
    UpdateData(FALSE);
    return TRUE;
}

// An OnInitDialog that sets the focus itself returns FALSE, or the first tab stop would take the
// focus away again.
LRESULT CDialog::HandleInitDialog(WPARAM wParam, LPARAM) {
    const BOOL setFocus = OnInitDialog();
    if (setFocus && wParam != 0) {
        if (CWnd* first = CWnd::FromHandle(reinterpret_cast<HWND>(wParam))) first->SetFocus();
    }
    return setFocus;
}

void CDialog::OnOK() {
    // The values are read while the controls still exist; DoModal destroys them once the loop has
    // ended.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // The close box, Alt+F4 and the system menu's Close all end in the cancel command.
        CWnd* cancel = GetDlgItem(IDCANCEL);
        // Sent as a command instead of calling OnCancel, so that a derived dialog's own handler
        // for IDCANCEL gets it. The default handling of WM_CLOSE is not reached.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    reinterpret_cast<LPARAM>(cancel != nullptr ? cancel->m_hWnd : nullptr));
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode) {
    if (CWnd::OnCmdMsg(nID, nCode)) return TRUE;
    // Commands (not other notifications, not system commands) go on to the application.
    if (nCode != static_cast<int>(CN_COMMAND) || nID >= 0xF000) return FALSE;
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->OnCmdMsg(nID, nCode) : FALSE;
}

// 0 means that no default button is known; Enter then stands for IDOK.
UINT CDialog::GetDefID() const {
    WindowRecord* record = FindRecord(m_hWnd);
    return record != nullptr ? record->defaultId : 0;
}

void CDialog::SetDefID(UINT nID) {
    if (WindowRecord* record = FindRecord(m_hWnd)) record->defaultId = nID;
}

namespace {

bool IsSelfOrDescendant(HWND ancestor, HWND window) {
    wxWindow* target = ToWindow(ancestor);
    for (wxWindow* current = ToWindow(window); current != nullptr; current = current->GetParent()) {
        if (current == target) return true;
        // The search ends at the first top-level window, so the keys of another dialog that has
        // this one as its parent are not taken for this dialog's.
        if (current->IsTopLevel()) break;
    }
    return false;
}

// Sends the command of a dialog button, unless the button exists and is disabled.
void SendButtonCommand(CDialog& dialog, UINT id) {
    // A dialog without such a button still gets the command, so Esc also closes one that has no
    // cancel button.
    CWnd* button = dialog.GetDlgItem(static_cast<int>(id));
    if (button != nullptr && !button->IsWindowEnabled()) {
        wxBell();
        return;
    }
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button != nullptr ? button->m_hWnd : nullptr));
}

}  // namespace

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    if (!IsSelfOrDescendant(m_hWnd, pMsg->hwnd)) return FALSE;
    // Esc in a multi-line edit, which asks for every key, still ends the dialog.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL)) {
        WindowRecord* record = FindRecord(pMsg->hwnd);
        // Must come before IsDialogMessage, which leaves every key to a control that answers
        // DLGC_WANTALLKEYS.
        if (record != nullptr && record->className == "Edit" && (record->style & ES_MULTILINE)) {
            CWnd* cancel = GetDlgItem(IDCANCEL);
            if (cancel == nullptr || cancel->IsWindowEnabled()) {
                SendMessage(WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
        }
    }
    return IsDialogMessage(pMsg);
}

// TRUE means that the key is used up and must not reach the control. The control is asked first,
// through WM_GETDLGCODE, which keys it wants for itself.
BOOL CDialog::IsDialogMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN) return FALSE;
    if (!IsSelfOrDescendant(m_hWnd, pMsg->hwnd)) return FALSE;
    if (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE && pMsg->wParam != VK_CANCEL &&
        pMsg->wParam != VK_TAB) {
        return FALSE;  // arrows and mnemonics: the toolkit's own dialog navigation
    }
    CWnd* target = CWnd::FromHandle(pMsg->hwnd);
    const LRESULT code =
        target != nullptr && target != this
            ? target->SendMessage(WM_GETDLGCODE, pMsg->wParam, reinterpret_cast<LPARAM>(pMsg))
            : 0;
    if (code & DLGC_WANTALLKEYS) return FALSE;

    if (pMsg->wParam == VK_TAB) {
        if (code & DLGC_WANTTAB) return FALSE;
        // Ctrl+Tab and the like are not the dialog's.
        if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0) return FALSE;
        // From wherever the focus is, also from a control without WS_TABSTOP such as a radio
        // button, in template order.
        const bool previous = ::GetKeyState(VK_SHIFT) < 0;
        // With the focus on the dialog itself the search has no starting control. The key counts
        // as used even when no tab stop is found.
        if (CWnd* next = GetNextDlgTabItem(target != this ? target : nullptr, previous)) {
            next->SetFocus();
        }
        return TRUE;
    }

    if (pMsg->wParam == VK_RETURN) {
        UINT id = GetDefID();
        // Enter on a focused push button presses that button, not the default one: on a button
        // with id 5 it sends 5 even if the default is IDOK. `target` is not null here, as `code`
        // is 0 without one.
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            id = static_cast<UINT>(target->GetDlgCtrlID());
        }
        SendButtonCommand(*this, id != 0 ? id : IDOK);
    } else {
        SendButtonCommand(*this, IDCANCEL);
    }
    return TRUE;
}
