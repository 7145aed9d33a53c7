// The main dialog.
#include "ExtractDlg.h"

#include <algorithm>
#include <utility>
#include <cstdio>

#include "AboutDlg.h"
#include "Accessibility.h"
#include "BackgroundExtraction.h"
#include "Extract.h"
#include "ExtractMessageBoxes.h"
#include "File.h"
#include "Files.h"
#include "FileDialog.h"
#include "Menu.h"
#include "Messages.h"
#include "Paths.h"

namespace {

// F3, the key of Find next.
constexpr WPARAM kFindNextKey = VK_F1 + 2;

// The field that a question names: an address (146, its first value the field's name), the
// output file (133, and 171: a Cut into memory), the input file (178: its interrupted Cut); 0
// for none.
int FieldOfQuestion(const ExtractMessage& question) {
    switch (question.stringId) {
        case IDS_NUMBER_READ_BEFORE_TEXT:
            return !question.values.empty() && question.values[0] == "Start address" ? IDC_START : IDC_END;
        case IDS_REPLACE_OUTPUT:
        case IDS_CUT_INTO_MEMORY:
            return IDC_OUTPUT_FILE;
        case IDS_COMPLETE_INTERRUPTED_CUT:
        case IDS_PUT_BACK_INTERRUPTED_INSERT:
            return IDC_INPUT_FILE;
        default:
            return 0;
    }
}

// The field at fault in a refusal of the validation, for the request as entered; 0 for none (a
// refusal that the files' places or the disk decide, such as the free space).
int FieldOfRefusal(const ExtractMessage& refusal, const RangeRequest& request) {
    const bool insert = request.m_nMode == kModeInsert;
    switch (refusal.stringId) {
        case IDS_EMPTY_FIELDS:
            // The first empty one, in the dialog's order.
            if (request.m_strInputFile.empty()) return IDC_INPUT_FILE;
            if (request.m_strOutputFile.empty()) return IDC_OUTPUT_FILE;
            if (request.m_strStart.empty()) return IDC_START;
            return insert ? 0 : IDC_END;
        case IDS_SAME_FILE:
        case IDS_OUTPUT_HAS_JOURNAL:
        case IDS_CUT_INTO_DEVICE:
        case IDS_CUT_INTO_SHARED_OUTPUT:
        case IDS_OUTPUT_EXISTS_KEPT:
        case IDS_PIECE_UNUSABLE:
        case IDS_PIECE_HAS_JOURNAL:
            return IDC_OUTPUT_FILE;
        case IDS_JOURNAL_MISMATCH:
        case IDS_OPEN_INPUT_FAILED:
            return IDC_INPUT_FILE;
        case IDS_INVALID_START:
        case IDS_START_BEYOND_END:
            return IDC_START;
        case IDS_NEGATIVE_ADDRESS: {
            LONGLONG start = 0;
            return insert || (StrToInt64ExA(request.m_strStart.c_str(), STIF_SUPPORT_HEX, &start) && start < 0)
                       ? IDC_START
                       : IDC_END;
        }
        case IDS_INVALID_END:
        case IDS_END_BELOW_START:
        case IDS_ZERO_LENGTH:
        case IDS_RANGE_TOO_LONG:
            return insert ? 0 : IDC_END;
        default:
            return 0;
    }
}

// An address as the Insert's question writes it: "0x600 (1536)", as an address read from a number
// in HEX is written when it is asked about (146).
std::string AddressText(LONGLONG address) {
    char text[64];
    std::snprintf(text, sizeof(text), "0x%llx (%lld)", static_cast<unsigned long long>(address),
                  static_cast<long long>(address));
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CExtractDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_DROPFILES()
    ON_BN_CLICKED(IDC_BROWSE_INPUT, &CExtractDlg::OnBrowseInput)
    ON_BN_CLICKED(IDC_BROWSE_OUTPUT, &CExtractDlg::OnBrowseOutput)
    ON_BN_CLICKED(IDC_PROCEED, &CExtractDlg::OnProceed)
    ON_BN_CLICKED(IDC_MODE_COPY, &CExtractDlg::OnModeChanged)
    ON_BN_CLICKED(IDC_MODE_CUT, &CExtractDlg::OnModeChanged)
    ON_BN_CLICKED(IDC_MODE_INSERT, &CExtractDlg::OnModeChanged)
    ON_BN_CLICKED(IDC_HEXVIEW_TOGGLE, &CExtractDlg::OnHexViewToggle)
    ON_BN_CLICKED(IDC_FIND_NEXT, &CExtractDlg::OnFindNext)
    ON_BN_CLICKED(IDC_PIECES, &CExtractDlg::OnPieces)
    ON_BN_CLICKED(IDC_PICK_START, &CExtractDlg::OnPickStart)
    ON_BN_CLICKED(IDC_PICK_END, &CExtractDlg::OnPickEnd)
    ON_CONTROL(CPanelHexView::kUseSelectionAsRange, IDC_HEXVIEW, &CExtractDlg::OnUseSelectionAsRange)
    ON_CONTROL(CPanelHexView::kUseValueAsLength, IDC_HEXVIEW, &CExtractDlg::OnUseValueAsLength)
    ON_CONTROL(CPanelHexView::kStateChanged, IDC_HEXVIEW, &CExtractDlg::UpdatePanelStatus)
    ON_CONTROL(EN_CHANGE, IDC_INPUT_FILE, &CExtractDlg::OnInputFileChanged)
    ON_CONTROL(EN_KILLFOCUS, IDC_INPUT_FILE, &CExtractDlg::OnInputFileLeft)
    ON_CONTROL(EN_CHANGE, IDC_SEARCH_TEXT, &CExtractDlg::OnSearchTextChanged)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CExtractDlg::CExtractDlg(CWnd* pParent)
    : CDialog(IDD_EXTRACT_DIALOG, pParent),
      m_pHexFont(new CFont),
      m_bHexViewOpen(0),
      m_nCompactHeight(0),
      m_nFullHeight(0),
      m_nFindPos(0),
      m_hAppIcon(LoadIcon(IDR_MAINFRAME)),
      m_nToldReadError(0),
      m_bBackgroundWork(false),
      m_bFindNextClicked(false),
      m_bStartRange(false),
      m_bInputLoadPending(false),
      m_bNoticeMarkPending(false),
      m_piecesDlg(*this) {}

CExtractDlg::~CExtractDlg() {
    delete m_pHexFont;
    m_pHexFont = nullptr;
}

void CExtractDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_INPUT_FILE, m_request.m_strInputFile);
    DDX_Text(pDX, IDC_OUTPUT_FILE, m_request.m_strOutputFile);
    DDX_Radio(pDX, IDC_MODE_COPY, m_request.m_nMode);
    DDX_Text(pDX, IDC_START, m_request.m_strStart);
    DDX_Text(pDX, IDC_END, m_request.m_strEnd);
    DDX_Radio(pDX, IDC_END_ADDRESS, m_request.m_nEndKind);
    DDX_Control(pDX, IDC_HEXVIEW, m_hexView);  // the first exchange makes 1012 the hex view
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

    // The second file's label as the template gives it, for Copy and Cut.
    GetDlgItem(IDC_OUTPUT_LABEL)->GetWindowText(m_strOutputLabel);
    UpdateModeControls();

    ConfigureHexView();

    m_btnPickStart.SetIcon(LoadIcon(IDI_HAND_LEFT));
    m_btnPickEnd.SetIcon(LoadIcon(IDI_HAND_RIGHT));

    m_tooltip.Create(this);
    m_tooltip.Activate(TRUE);
    m_tooltip.AddTool(&m_btnPickStart, IDS_PICK_START_HINT);
    m_tooltip.AddTool(&m_btnPickEnd, IDS_PICK_END_HINT);

    // What a screen reader says of the view and of the buttons that show only a hand: the view
    // is read as a text with its caret and selection as its description (UpdatePanelStatus).
    SetAccessibleRole(m_hexView.m_hWnd, ROLE_SYSTEM_TEXT);
    for (const auto& [control, name] : {std::pair<CWnd*, UINT>{&m_hexView, IDS_HEXVIEW_ACCESSIBLE_NAME},
                                        {&m_btnPickStart, IDS_PICK_START_ACCESSIBLE_NAME},
                                        {&m_btnPickEnd, IDS_PICK_END_ACCESSIBLE_NAME}}) {
        std::string strName;
        AfxLoadString(name, strName);
        SetAccessibleName(control->m_hWnd, strName.c_str());
    }

    CreateHexViewFont();
    FoldHexViewPanel();  // the dialog starts folded

    // Files dropped from a file manager onto the input or the output field (OnDropFiles).
    DragAcceptFiles(m_hWnd, TRUE);

    if (m_bStartRange) {
        OnHexViewToggle();  // unfolds the panel and shows the input file
        SelectStartRange();
        m_hexView.SetFocus();
        return FALSE;  // the focus was set here
    }
    return TRUE;
}

BOOL CExtractDlg::PreTranslateMessage(MSG* pMsg) {
    m_tooltip.RelayEvent(pMsg);
    // The command that set the status line's notice has ended: the view as it left it.
    if (m_bNoticeMarkPending) {
        m_noticeMark = CurrentViewMark();
        m_bNoticeMarkPending = false;
    }
    // Whether Find next is pressed with the mouse: the view takes the focus only then.
    switch (pMsg->message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            m_bFindNextClicked = pMsg->hwnd == GetDlgItem(IDC_FIND_NEXT)->m_hWnd;
            break;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_CHAR:
            m_bFindNextClicked = false;
            break;
        default:
            break;
    }
    // F1 opens the About box from anywhere in the dialog. It is caught here, before the control
    // with the focus sees it: the hex view asks for every key.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
        return TRUE;
    }
    // Enter in the search text searches: there it must never run Proceed, which may cut. F3
    // searches from anywhere while the panel is unfolded.
    if (pMsg->message == WM_KEYDOWN &&
        ((pMsg->wParam == VK_RETURN && pMsg->hwnd == GetDlgItem(IDC_SEARCH_TEXT)->m_hWnd) ||
         (pMsg->wParam == kFindNextKey && m_bHexViewOpen))) {
        OnFindNext();
        return TRUE;
    }
    // Ctrl+R and Ctrl+P anywhere while the panel is unfolded; Ctrl+F anywhere; Ctrl+G while the view has
    // the focus.
    if (pMsg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
        if (pMsg->wParam == 'R' && m_bHexViewOpen) {
            OnUseSelectionAsRange();
            return TRUE;
        }
        if (pMsg->wParam == 'P' && m_bHexViewOpen) {
            OnPieces();
            return TRUE;
        }
        if (pMsg->wParam == 'F') {
            FocusSearchText();
            return TRUE;
        }
        if (pMsg->wParam == 'G' && pMsg->hwnd == m_hexView.m_hWnd) {
            OnGoToAddress();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CExtractDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The About entry; the low four bits of a system command are the system's own.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CExtractDlg::OnBrowseInput() {
    UpdateData(TRUE);
    std::string strFilter;
    AfxLoadString(IDS_FILE_FILTER, strFilter);
    CFileDialog dlg(TRUE, "*.*", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER,
                    strFilter.c_str(), this);
    if (dlg.DoModal() != IDOK) return;
    OpenInputFile(dlg.GetPathName());
}

void CExtractDlg::OpenInputFile(const std::string& strPath) {
    // The file must open for reading with nobody else using it, and must not be empty.
    CFile file;
    if (!file.Open(strPath.c_str(), CFile::modeRead)) {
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
    m_request.m_strInputFile = strPath;
    UpdateData(FALSE);
    LoadHexView();  // shown when the panel is unfolded, else the view is emptied
}

void CExtractDlg::OnDropFiles(HDROP hDropInfo) {
    POINT point;
    DragQueryPoint(hDropInfo, &point);
    // A field takes one file: the first of those dropped.
    std::string strPath;
    if (DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0) > 0) {
        strPath.resize(DragQueryFile(hDropInfo, 0, nullptr, 0));
        DragQueryFile(hDropInfo, 0, &strPath[0], static_cast<UINT>(strPath.size() + 1));
    }
    DragFinish(hDropInfo);
    if (strPath.empty()) return;

    if (IsPointOnControl(IDC_INPUT_FILE, point)) {
        // As if the file had been chosen with "...": the same checks, and the view loads it.
        UpdateData(TRUE);
        OpenInputFile(strPath);
    } else if (IsPointOnControl(IDC_OUTPUT_FILE, point)) {
        UpdateData(TRUE);
        m_request.m_strOutputFile = strPath;
        UpdateData(FALSE);
    }
}

BOOL CExtractDlg::IsPointOnControl(int nID, POINT point) const {
    RECT rect;
    GetDlgItem(nID)->GetWindowRect(&rect);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    return point.x >= topLeft.x && point.x < bottomRight.x && point.y >= topLeft.y &&
           point.y < bottomRight.y;
}

void CExtractDlg::OnBrowseOutput() {
    UpdateData(TRUE);
    std::string strFilter;
    AfxLoadString(IDS_FILE_FILTER, strFilter);
    if (m_request.m_nMode == kModeInsert) {
        // The piece is read, never written: the chooser opens an existing file, and asks nothing.
        CFileDialog dlg(TRUE, "*.*", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER,
                        strFilter.c_str(), this);
        if (dlg.DoModal() != IDOK) return;
        m_request.m_strOutputFile = dlg.GetPathName();
        m_strConfirmedOutput.clear();
        UpdateData(FALSE);
        return;
    }
    // The chooser asks before an existing file is chosen; the file is touched only by Proceed.
    CFileDialog dlg(FALSE, "*.*", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    strFilter.c_str(), this);
    if (dlg.DoModal() != IDOK) return;

    m_request.m_strOutputFile = dlg.GetPathName();
    // A file that exists now is one the chooser asked about before it let it be chosen.
    m_strConfirmedOutput = PathFileExistsA(m_request.m_strOutputFile.c_str()) ? m_request.m_strOutputFile
                                                                             : std::string();
    UpdateData(FALSE);
}

std::optional<ValidatedRange> CExtractDlg::ValidateWithTheUser() {
    std::vector<ExtractMessage> answeredYes;
    if (!m_strConfirmedOutput.empty()) {
        answeredYes.push_back(ExtractMessage{IDS_REPLACE_OUTPUT, {m_strConfirmedOutput}, MessageKind::Question});
    }
    for (;;) {
        const RangeValidation validation = ValidateRangeRequest(m_request, OutputTarget(), answeredYes);
        // The completed names are shown, also when a later test refuses or a question is asked.
        if (validation.inputPath != m_request.m_strInputFile || validation.outputPath != m_request.m_strOutputFile) {
            m_request.m_strInputFile = validation.inputPath;
            m_request.m_strOutputFile = validation.outputPath;
            UpdateData(FALSE);
        }
        // The chooser's confirmation is spent once the tests have reached the output's question.
        if (validation.range || (validation.AsksQuestion() && validation.message->stringId == IDS_REPLACE_OUTPUT)) {
            m_strConfirmedOutput.clear();
        }
        if (validation.range) return validation.range;
        for (const ExtractMessage& note : validation.notes) {
            ShowExtractMessage(note, validation.inputPath, validation.outputPath);
        }
        const int answer = ShowExtractMessage(*validation.message, validation.inputPath, validation.outputPath);
        if (!validation.AsksQuestion()) {
            // A refusal: the cursor goes to the field at fault, when one is.
            const int nField = FieldOfRefusal(*validation.message, m_request);
            if (nField != 0) FocusField(nField);
            return std::nullopt;
        }
        if (answer != IDYES) {
            const int nField = FieldOfQuestion(*validation.message);
            if (nField != 0) FocusField(nField);
            return std::nullopt;
        }
        answeredYes.push_back(*validation.message);
    }
}

void CExtractDlg::FocusField(int nID) {
    CWnd* pField = GetDlgItem(nID);
    if (pField == nullptr) return;
    pField->SetFocus();
}

void CExtractDlg::OnModeChanged() {
    UpdateModeControls();
}

bool CExtractDlg::InsertChosen() const {
    const auto* pInsert = static_cast<const CButton*>(GetDlgItem(IDC_MODE_INSERT));
    return pInsert != nullptr && pInsert->GetCheck() == BST_CHECKED;
}

void CExtractDlg::UpdateModeControls() {
    const bool bInsert = InsertChosen();
    std::string strLabel = m_strOutputLabel;
    if (bInsert) AfxLoadString(IDS_PIECE_FILE_LABEL, strLabel);
    CWnd* pLabel = GetDlgItem(IDC_OUTPUT_LABEL);
    std::string strShown;
    pLabel->GetWindowText(strShown);
    if (strShown != strLabel) pLabel->SetWindowText(strLabel.c_str());
    // An Insert has no end: its fields are neither read nor tested.
    CWnd* pFocus = CWnd::GetFocus();
    for (int nID : {IDC_END_ADDRESS, IDC_END_OFFSET, IDC_END}) {
        CWnd* pControl = GetDlgItem(nID);
        if (bInsert && pFocus != nullptr && pFocus->m_hWnd == pControl->m_hWnd) {
            GetDlgItem(IDC_MODE_INSERT)->SetFocus();
        }
        pControl->EnableWindow(bInsert ? FALSE : TRUE);
    }
    UpdatePanelControls();  // the end pick
}

bool CExtractDlg::ConfirmInsert(const ValidatedRange& range) {
    const ExtractMessage question{IDS_INSERT_QUESTION,
                                  {GroupedDecimal(static_cast<ULONGLONG>(range.length)), range.outputPath,
                                   range.inputPath, AddressText(range.start)},
                                  MessageKind::Question};
    if (ShowExtractMessage(question, range.inputPath, range.outputPath) == IDYES) return true;
    FocusField(IDC_START);
    return false;
}

void CExtractDlg::OnProceed() {
    ReloadHexViewIfChanged();
    UpdateData(TRUE);
    UpdateModeControls();
    // A refusal has been shown; No to a question leaves every file as it was. An Insert asks
    // once every test has passed, so that Enter pressed once too often never inserts twice.
    std::optional<ValidatedRange> range = ValidateWithTheUser();
    if (range && range->mode == kModeInsert && !ConfirmInsert(*range)) range.reset();
    // Until the command has shown its messages and reloaded the view, the view does not follow
    // the changes the command itself makes to its file.
    m_bBackgroundWork = range.has_value();
    m_lastOutcome = range ? RunExtractionInBackground(*range, this) : ExtractOutcome{};
    for (const ExtractMessage& message : m_lastOutcome.messages) {
        ShowExtractMessage(message, range->inputPath, range->outputPath);
    }
    // A Cut or an Insert may have changed the file the view shows, and a Copy may have written
    // into it; the completion of an interrupted Cut, or the put-back of an interrupted Insert,
    // asked for first, changed the input.
    const bool bCompleted = std::any_of(m_lastOutcome.messages.begin(), m_lastOutcome.messages.end(),
                                        [](const ExtractMessage& message) {
                                            return message.stringId == IDS_INTERRUPTED_CUT_COMPLETED ||
                                                   message.stringId == IDS_INTERRUPTED_INSERT_PUT_BACK;
                                        });
    if (m_request.m_nMode != kModeCopy || m_request.m_strOutputFile == m_strHexViewFile || bCompleted) {
        ReloadHexView(false);  // the selected bytes may have left: the selection goes
        UpdatePanelStatus();
    }
    m_bBackgroundWork = false;
}
