// The application object: it runs the main dialog and ends the program when the dialog closes.
#pragma once

#include "WinApp.h"

class CExtractApp : public CWinApp {
public:
    CExtractApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CExtractApp theApp;
