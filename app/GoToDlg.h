// The Go to address box of the hex view (Ctrl+G): one address, typed as the address fields take
// theirs (decimal, or hex with 0x).
#pragma once

#include <string>

#include "Dialog.h"
#include "Resource.h"

class CGoToDlg : public CDialog {
public:
    explicit CGoToDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_GOTO_ADDRESS };

    std::string m_strAddress;  // edit 1000

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
