// Buttons and the hints of controls.
#include "Controls.h"

#include "Layer.h"
#include "Messages.h"

HICON CButton::SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CButton::GetIcon() const {
    return reinterpret_cast<HICON>(const_cast<CButton*>(this)->SendMessage(BM_GETIMAGE, IMAGE_ICON));
}

void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }

int CButton::GetCheck() const {
    return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK));
}

// Takes the hints off the tool windows that are still there: while inactive, ApplyHints unsets
// each of them, and it needs m_tools still filled for that.
CToolTipCtrl::~CToolTipCtrl() {
    m_bActive = false;
    ApplyHints();
}

// Makes no window: it only notes the owner, which AddTool requires. The owner is kept even when it
// has no window yet and the result is FALSE.
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD) {
    m_pOwner = pParentWnd;
    return pParentWnd != nullptr && pParentWnd->m_hWnd != nullptr ? TRUE : FALSE;
}

void CToolTipCtrl::Activate(BOOL bActivate) {
    m_bActive = bActivate != FALSE;
    ApplyHints();
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    std::string text;
    AfxLoadString(nIDText, text);
    return AddTool(pWnd, text.c_str(), lpRectTool, nIDTool);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, const char* text, LPCRECT, UINT_PTR) {
    if (m_pOwner == nullptr || pWnd == nullptr || pWnd->m_hWnd == nullptr) return FALSE;
    m_tools.push_back({pWnd->m_hWnd, text != nullptr ? text : ""});
    ApplyHints();
    return TRUE;
}

void CToolTipCtrl::RelayEvent(MSG*) {}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* pWnd, UINT_PTR) {
    for (Tool& tool : m_tools) {
        if (pWnd != nullptr && tool.window == pWnd->m_hWnd) tool.text = text != nullptr ? text : "";
    }
    ApplyHints();
}

// There is no break at a match: of several entries for one window the last one counts, as in
// ApplyHints, where a later entry overrides what an earlier one set.
void CToolTipCtrl::GetText(std::string& text, CWnd* pWnd, UINT_PTR) const {
    text.clear();
    for (const Tool& tool : m_tools) {
        if (pWnd != nullptr && tool.window == pWnd->m_hWnd) text = tool.text;
    }
}

void CToolTipCtrl::ApplyHints() const {
    for (const Tool& tool : m_tools) {
        wxWindow* window = layer::ToWindow(tool.window);
        // A handle without a window is skipped, not removed, so the tools after it still get their
        // hints.
        if (window == nullptr) continue;
        if (m_bActive && !tool.text.empty()) {
            window->SetToolTip(layer::ToWx(tool.text));
        } else {
            window->UnsetToolTip();
        }
    }
}
