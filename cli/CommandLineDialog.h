// kelto-cli's side of the engine's dialog interface: the request lives in kelto-cli itself,
// there are no controls to exchange it with, and the success message is printed as reported.
#pragma once

#include <string>

#include "RangeRequest.h"

class CommandLineDialog : public IExtractDialog {
public:
    BOOL UpdateData(BOOL) override { return TRUE; }
    std::string& WorkText() override { return m_strTemp; }

private:
    std::string m_strTemp;
};
