// The application object and the program's entry. The program defines exactly one global
// object of a class derived from CWinApp; the entry (AfxWinMain) starts the toolkit, runs the
// object's InitInstance and, when that returns TRUE, the message loop until the last window
// is gone.
#pragma once

#include <string>

#include "Wnd.h"

class CWinApp : public CCmdTarget {
public:
    // Without a name, the application takes its title string (0xE000) or, when the string table
    // has none, the program's file name without its extension. That name is the caption of the
    // program's message boxes.
    explicit CWinApp(const char* lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    HICON LoadIcon(UINT nIDResource) const;

    const char* m_pszAppName = nullptr;
    CWnd* m_pMainWnd = nullptr;

    // ID_HELP: the program ships no help, so there is nothing to show.
    afx_msg void OnHelp();

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend struct AppAccess;
    std::string m_strAppName;
};

constexpr UINT AFX_IDS_APP_TITLE = 0xE000;

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's name (see CWinApp), also when the program has no application object.
const char* AfxGetAppName();

// The program's entry: AfxWinInit, InitInstance, Run or ExitInstance, AfxWinTerm. Returns the
// exit status; 1 when no display can be opened.
int AfxWinMain(int argc, char** argv);
// Starts the toolkit and installs the real message boxes, file dialogs, popup menus and wait
// cursor. FALSE when no display can be opened. Tests call it once before their first window.
BOOL AfxWinInit(int argc, char** argv);
void AfxWinTerm();

// Start-up steps of the application. The toolkit needs no preparation for any of them, so they
// succeed at once.
void InitCommonControls();
BOOL AfxEnableControlContainer();
BOOL AfxOleInit();
