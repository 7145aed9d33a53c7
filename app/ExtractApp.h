// The application object: it runs the main dialog and ends the program when the dialog closes.
#pragma once

#include "RangeRequest.h"
#include "WinApp.h"

class CExtractApp : public CWinApp {
public:
    CExtractApp();

    BOOL InitInstance() override;

    // The fields' texts named on the command line, shown in the dialog at start (the input file
    // alone, or a whole range with m_bStartRange).
    RangeRequest m_startFields;
    bool m_bStartRange = false;

    DECLARE_MESSAGE_MAP()
};

extern CExtractApp theApp;
