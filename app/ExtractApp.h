// The application object: it runs the main dialog and ends the program when the dialog closes.
#pragma once

#include <string>

#include "WinApp.h"

class CExtractApp : public CWinApp {
public:
    CExtractApp();

    BOOL InitInstance() override;

    // The file named on the command line, shown in the dialog's input field at start; empty for
    // none.
    std::string m_strFileName;

    DECLARE_MESSAGE_MAP()
};

extern CExtractApp theApp;
