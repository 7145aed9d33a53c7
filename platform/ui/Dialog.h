// Dialogs built from templates, and the dialog data exchange between controls and members.
#pragma once

#include <string>

#include "Wnd.h"

class CDialog;
struct DialogTemplate;

// One exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;

    // The control with the given id; a missing control is a fault in the program.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
};

// The text of an edit (or any other control) and a text member.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);
// The radio group that starts at control nIDC (which has WS_GROUP) and runs in template order
// to the next control with WS_GROUP; only its radio buttons count. The member is the index of
// the chosen button, -1 when none is.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Binds an object to a control at the first exchange (SubclassWindow).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    // A dialog whose template is given later with InitModalIndirect.
    CDialog();

    // Uses a template held by the caller instead of one of the program's resources.
    BOOL InitModalIndirect(const DialogTemplate* pTemplate, CWnd* pParentWnd = nullptr);

    // Creates the dialog from its template, sends WM_INITDIALOG, shows it and runs it until
    // EndDialog; destroys the window and returns EndDialog's result (-1 when the template
    // cannot be found).
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // A modeless dialog: creates it from its template beside pParentWnd (which it stays above),
    // sends WM_INITDIALOG and shows it; the call returns at once. It takes input also while a
    // modal dialog runs beneath it. It ends with DestroyWindow; Esc and the close box send
    // IDCANCEL, whose handler the dialog gives. FALSE when the template cannot be found or the
    // window exists already.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Exchanges the data of all bindings in DoDataExchange, in its order.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Runs the first exchange towards the controls. TRUE: the layer gives the focus to the
    // first control with WS_TABSTOP.
    virtual BOOL OnInitDialog();

    // Handles the dialog keys (Enter, Esc) for the dialog and its controls.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Enter runs the focused push button or else the default button; Esc sends IDCANCEL.
    // Keys that the focused control asks for (WM_GETDLGCODE) stay with the control.
    BOOL IsDialogMessage(MSG* pMsg);

    // The default button's id (BS_DEFPUSHBUTTON in the template), or 0.
    UINT GetDefID() const;
    void SetDefID(UINT nID);

    // Commands that the dialog does not handle go on to the application object.
    BOOL OnCmdMsg(UINT nID, int nCode) override;

    UINT GetTemplateID() const { return m_nIDTemplate; }

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate = 0;
    const DialogTemplate* m_pTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend struct DialogAccess;
    int m_nModalResult = -1;
    bool m_bInModalLoop = false;
    bool m_bEnded = false;
};
