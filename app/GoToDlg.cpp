// The Go to address box.
#include "GoToDlg.h"

CGoToDlg::CGoToDlg(CWnd* pParent) : CDialog(IDD_GOTO_ADDRESS, pParent) {}

void CGoToDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_GOTO_ADDRESS, m_strAddress);
}
