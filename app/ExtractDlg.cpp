// The main dialog.
#include "ExtractDlg.h"

#include "Extract.h"
#include "File.h"
#include "FileDialog.h"
#include "Menu.h"
#include "Messages.h"

BEGIN_MESSAGE_MAP(CExtractDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IDC_BROWSE_INPUT, &CExtractDlg::OnBrowseInput)
    ON_BN_CLICKED(IDC_BROWSE_OUTPUT, &CExtractDlg::OnBrowseOutput)
    ON_BN_CLICKED(IDC_PROCEED, &CExtractDlg::OnProceed)
END_MESSAGE_MAP()

CExtractDlg::CExtractDlg(CWnd* pParent)
    : CDialog(IDD_EXTRACT_DIALOG, pParent),
      m_pHexFont(new CFont),
      m_bHexViewOpen(0),
      m_nCompactHeight(0),
      m_nFullHeight(0),
      m_pFileData(nullptr),
      m_nFindPos(0),
      m_hAppIcon(LoadIcon(IDR_MAINFRAME)) {}

CExtractDlg::~CExtractDlg() {
    delete m_pHexFont;
    m_pHexFont = nullptr;
    delete[] m_pFileData;
    m_pFileData = nullptr;
}

void CExtractDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_INPUT_FILE, m_request.m_strInputFile);
    DDX_Text(pDX, IDC_OUTPUT_FILE, m_request.m_strOutputFile);
    DDX_Radio(pDX, IDC_MODE_COPY, m_request.m_nMode);
    DDX_Text(pDX, IDC_START, m_request.m_strStart);
    DDX_Text(pDX, IDC_END, m_request.m_strEnd);
    DDX_Radio(pDX, IDC_END_ADDRESS, m_request.m_nEndKind);
    // Control 1012 becomes the hex view here (DDX_Control) once the hex view exists.
    DDX_Text(pDX, IDC_SEARCH_TEXT, m_strSearchText);
    DDX_Control(pDX, IDC_PICK_START, m_btnPickStart);
    DDX_Control(pDX, IDC_PICK_END, m_btnPickEnd);
}

BOOL CExtractDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    // "About Kelto..." below a separator at the end of the system menu.
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        std::string strAboutMenu;
        AfxLoadString(IDS_ABOUTBOX, strAboutMenu);
        if (!strAboutMenu.empty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu.c_str());
        }
    }

    SetIcon(m_hAppIcon, TRUE);
    SetIcon(m_hAppIcon, FALSE);

    // The hex view's settings (ConfigureHexView) are made here once the hex view exists.

    m_btnPickStart.SetIcon(LoadIcon(IDI_HAND_LEFT));
    m_btnPickEnd.SetIcon(LoadIcon(IDI_HAND_RIGHT));

    m_tooltip.Create(this);
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(&m_btnPickStart, IDS_PICK_START_HINT);
    m_tooltip.AddTool(&m_btnPickEnd, IDS_PICK_END_HINT);

    // The hex view's font (CreateHexViewFont) and the folding of its panel (FoldHexViewPanel)
    // follow here once the hex view exists.

    return TRUE;
}

BOOL CExtractDlg::PreTranslateMessage(MSG* pMsg) {
    m_tooltip.RelayEvent(pMsg);
    // The enabling of the hex view panel's controls (UpdatePanelControls) runs here once the
    // panel exists.
    return CDialog::PreTranslateMessage(pMsg);
}

void CExtractDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        // The About box opens here once it exists.
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CExtractDlg::OnBrowseInput() {
    UpdateData(TRUE);
    AfxLoadString(IDS_FILE_FILTER, m_strTemp);
    CFileDialog dlg(TRUE, "*.*", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER,
                    m_strTemp.c_str(), this);
    if (dlg.DoModal() != IDOK) return;

    // The file must open for reading with nobody else using it, and must not be empty.
    CFile file;
    if (!file.Open(dlg.GetPathName().c_str(), CFile::modeRead)) {
        AfxMessageBox(IDS_OPEN_INPUT_FAILED, MB_OK);
        return;
    }
    const ULONGLONG length = file.GetLength();
    file.Close();
    if (length == 0) {
        AfxMessageBox(IDS_ZERO_SIZED_FILE, MB_OK);
        return;
    }

    m_nFindPos = 0;
    m_request.m_strInputFile = dlg.GetPathName();
    UpdateData(FALSE);
    // The hex view loads the file here (LoadHexView) once it exists.
}

void CExtractDlg::OnBrowseOutput() {
    UpdateData(TRUE);
    AfxLoadString(IDS_FILE_FILTER, m_strTemp);
    // The chooser asks before an existing file is chosen; the file is touched only by Proceed.
    CFileDialog dlg(FALSE, "*.*", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    m_strTemp.c_str(), this);
    if (dlg.DoModal() != IDOK) return;

    m_request.m_strOutputFile = dlg.GetPathName();
    UpdateData(FALSE);
}

void CExtractDlg::OnProceed() { ExtractRange(*this, m_request); }
