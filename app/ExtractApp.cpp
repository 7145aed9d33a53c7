// The application object and its start-up.
#include "ExtractApp.h"

#include "ExtractDlg.h"

BEGIN_MESSAGE_MAP(CExtractApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CExtractApp::CExtractApp() = default;

// The one application object. It has no name of its own, so message boxes carry the program's
// file name.
CExtractApp theApp;

BOOL CExtractApp::InitInstance() {
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    AfxOleInit();

    CExtractDlg dlg;
    dlg.SetStartFields(m_startFields, m_bStartRange);
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // The dialog has closed: no message loop follows, the program ends.
    return FALSE;
}
