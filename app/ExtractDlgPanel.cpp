// The main dialog's members for its hex view panel: the view's settings and font, folding and
// unfolding the panel, loading the input file into the view, the text search, the two address
// picks, and the status line and the enabling of the panel's controls, which follow each change
// that the view tells of. The view itself is CPanelHexView (PanelHexView.h).
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Accessibility.h"
#include "BackgroundExtraction.h"
#include "CutJournal.h"
#include "CutRecovery.h"
#include "ExtractDlg.h"
#include "ExtractProgress.h"
#include "FindText.h"
#include "GoToDlg.h"
#include "HexFileSource.h"
#include "Messages.h"
#include "Paths.h"
#include "PieceScanner.h"

namespace {

// The timer that loads a typed input file once typing rests.
constexpr UINT_PTR kInputTypedTimer = 1;
// The timer that looks once a second whether the shown file changed on the disk.
constexpr UINT_PTR kFollowFileTimer = 2;
constexpr UINT kFollowFilePeriodMs = 1000;

// Whether a path looks as it did when it was last tried: the same kind, and for a file or a
// folder the same one with the same size and time. A path missing both times looks the same.
bool LooksAsBefore(const PathStatus& now, const PathStatus& before) {
    return now.kind == before.kind && (now.kind == PathStatus::Kind::Missing || now.IsUnchangedFrom(before));
}

// An address in hexadecimal without its 0x, as the panel's strings write it after their own.
std::string HexDigits(hexview::HexPos value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIx64, value);
    return text;
}

// "0x1f (31)": an address as the status line writes it.
std::string HexAndDecimal(hexview::HexPos value) {
    char text[64];
    std::snprintf(text, sizeof(text), "0x%" PRIx64 " (%" PRIu64 ")", value, value);
    return text;
}

}  // namespace

namespace {

// An address or a length as the fields take them, when the text holds a number of 0 or more and
// nothing after it; nothing otherwise (the validation of Proceed says what is wrong).
std::optional<hexview::HexPos> WholeNumber(const std::string& strText) {
    LONGLONG value = 0;
    if (!StrToInt64ExA(strText.c_str(), STIF_SUPPORT_HEX, &value) || value < 0 || !NumberReadBeforeText(strText).empty()) {
        return std::nullopt;
    }
    return static_cast<hexview::HexPos>(value);
}

}  // namespace

void CExtractDlg::ConfigureHexView() {
    m_hexView.SetAddressDigits(8, false);
    m_hexView.SetBytesPerRow(8, true, false);
    m_hexView.SetShowAddress(true, false);
    m_hexView.SetShowCharacters(true, false);
    m_hexView.SetShowMap(true, false);  // the map of the whole file beside the rows
    m_hexView.ApplyThemePalette(true);  // and again at each paint
    m_hexView.SetReadOnly(true, true);
    // A length from the view's submenu counts from the start address the field holds, when it is
    // one inside the file, else from the caret.
    m_hexView.SetLengthBase([this]() -> std::optional<hexview::HexPos> {
        std::string strStart;
        GetDlgItem(IDC_START)->GetWindowText(strStart);
        const std::optional<hexview::HexPos> start = WholeNumber(strStart);
        if (start && *start < m_hexView.GetLength()) return start;
        return std::nullopt;
    });
    // From here on the view tells the dialog of each change (kStateChanged).
    UpdatePanelControls();
}

void CExtractDlg::CreateHexViewFont() {
    int pixelsPerInch = 96;
    {
        CClientDC dc(this);
        pixelsPerInch = dc.GetDeviceCaps(LOGPIXELSY);
    }
    LOGFONT logFont = {};
    logFont.lfHeight = -MulDiv(10, pixelsPerInch, 72);  // 10 points
    logFont.lfWeight = FW_DONTCARE;
    logFont.lfCharSet = RUSSIAN_CHARSET;
    // Default output and clip precision and quality: 0.
    logFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    std::snprintf(logFont.lfFaceName, sizeof(logFont.lfFaceName), "%s", "Courier New");
    if (m_pHexFont != nullptr) m_pHexFont->CreateFontIndirect(&logFont);
    // The view keeps a copy of its own; the dialog's font stays the dialog's.
    const HFONT hFont = m_pHexFont != nullptr ? static_cast<HFONT>(*m_pHexFont) : nullptr;
    m_hexView.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), 1);
}

void CExtractDlg::FoldHexViewPanel() {
    RECT rc;
    GetWindowRect(&rc);
    m_nFullHeight = rc.bottom - rc.top;
    // The hidden divider's top edge is where the folded dialog ends.
    RECT rd;
    GetDlgItem(IDC_DIVIDER)->GetWindowRect(&rd);
    m_nCompactHeight = rd.top - rc.top;
    MoveWindow(rc.left, rc.top, rc.right - rc.left, m_nCompactHeight, TRUE);
    m_bHexViewOpen = 0;
}

void CExtractDlg::OnHexViewToggle() {
    RECT rc;
    GetWindowRect(&rc);
    // Folding keeps the width the user gave the dialog and the height it had unfolded, to which
    // unfolding returns.
    if (m_bHexViewOpen) m_nFullHeight = rc.bottom - rc.top;
    const int height = m_bHexViewOpen ? m_nCompactHeight : m_nFullHeight;
    MoveWindow(rc.left, rc.top, rc.right - rc.left, height, TRUE);
    m_bHexViewOpen = m_bHexViewOpen ? 0 : 1;
    std::string strText;
    AfxLoadString(m_bHexViewOpen ? IDS_HEXVIEW_FOLD : IDS_HEXVIEW_UNFOLD, strText);
    GetDlgItem(IDC_HEXVIEW_TOGGLE)->SetWindowText(strText.c_str());
    if (!m_bHexViewOpen) return;
    // Unfolded, the view shows the file the input field names: the one it shows already, as it
    // is now on the disk, or that file loaded anew.
    std::string strInput;
    GetDlgItem(IDC_INPUT_FILE)->GetWindowText(strInput);
    if (!m_strHexViewFile.empty() && strInput == m_strHexViewFile) {
        ReloadHexViewIfChanged();
    } else {
        LoadHexView();
    }
}

// The view shows the input file or nothing, never the bytes of another file.
void CExtractDlg::LoadHexView() {
    WaitCursorScope wait;
    wait.Begin();
    KillTimer(m_hWnd, kInputTypedTimer);
    m_bInputLoadPending = false;
    ClearPanelNotice();
    m_nFindPos = 0;
    std::string strInput;
    GetDlgItem(IDC_INPUT_FILE)->GetWindowText(strInput);
    if (!m_bHexViewOpen || strInput.empty()) {
        ReadIntoHexView(std::string());
    } else {
        ReadIntoHexView(strInput);
        m_hexView.RestorePlace(CPanelHexView::Place{});  // a new file starts at its first byte
    }
    UpdatePanelStatus();
}

void CExtractDlg::OnInputFileChanged() {
    std::string strInput;
    GetDlgItem(IDC_INPUT_FILE)->GetWindowText(strInput);
    // The shown file under another name (a bare name completed with its folder) stays, and so
    // does a file that cannot be shown, followed under the same name.
    if ((!m_strHexViewFile.empty() &&
         (strInput == m_strHexViewFile ||
          GetPathStatus(strInput.c_str()).IsSameFileAs(GetPathStatus(m_strHexViewFile.c_str())))) ||
        (!m_strUnshownFile.empty() && strInput == m_strUnshownFile)) {
        if (!m_strHexViewFile.empty()) m_strHexViewFile = strInput;
        KillTimer(m_hWnd, kInputTypedTimer);
        m_bInputLoadPending = false;
        return;
    }
    // The field names another file than the one shown: the view never shows another file's
    // bytes, folded or not (the picks work folded too), and the reason another file was not
    // shown goes.
    if (!m_strHexViewFile.empty() || !m_strUnshownFile.empty()) ReadIntoHexView(std::string());
    if (m_bHexViewOpen) {  // folded: the file loads when the panel unfolds
        m_bInputLoadPending = true;
        SetTimer(m_hWnd, kInputTypedTimer, kInputTypedDelayMs, nullptr);
    }
    UpdatePanelStatus();
}

void CExtractDlg::OnInputFileLeft() {
    if (m_bInputLoadPending) LoadHexView();
}

void CExtractDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kInputTypedTimer) LoadHexView();
    if (nIDEvent == kFollowFileTimer) FollowHexViewFile();
}

// The view reads the file from the disk as it is, a few pages at a time: opening it reads
// nothing but its size, whatever that size. The file is opened read-only without a lock, so the
// Copy and the Cut open it as they would without the view. An empty path empties the view.
void CExtractDlg::ReadIntoHexView(const std::string& strPath) {
    m_hexView.SetSource(nullptr, true);
    m_strHexViewFile.clear();
    m_strInterruptedCut.clear();
    m_strHexViewReason.clear();
    m_strUnshownFile.clear();
    m_nToldReadError = 0;
    KillTimer(m_hWnd, kFollowFileTimer);
    if (strPath.empty()) {
        FollowPiecesList();
        return;
    }
    const char* path = strPath.c_str();
    // Taken before the open: a change after it is seen at the next look.
    const PathStatus status = GetPathStatus(path);
    hexview::HexFileSource::Opening opening = hexview::HexFileSource::Open(path);
    if (opening.source == nullptr) {
        CannotShowHexViewFile(strPath, status, std::strerror(opening.error != 0 ? opening.error : ENOENT));
        return;
    }
    if (opening.source->Size() == 0) {
        CannotShowHexViewFile(strPath, status, "the file is empty");
        return;
    }
    m_hexView.SetSource(std::move(opening.source), true);
    m_strHexViewFile = strPath;
    m_hexViewFileStatus = status;
    FollowPiecesList();
    SetTimer(m_hWnd, kFollowFileTimer, kFollowFilePeriodMs, nullptr);
    // The view shows the file as an interrupted Cut left it: the line says so, as Proceed will,
    // while the journal is there.
    const CutJournalCheck journal = CheckCutJournal(strPath);
    if (journal.finding == JournalFinding::Interrupted) {
        m_strInterruptedCut = FormatProgramString(InterruptedJournalNoteId(journal), {strPath, CutJournalPath(strPath)});
        m_interruptedJournalStatus = GetPathStatus(CutJournalPath(strPath).c_str());
    }
}

void CExtractDlg::CannotShowHexViewFile(const std::string& strPath, const PathStatus& status,
                                        const std::string& strReason) {
    FollowPiecesList();
    // A notice about the bytes shown before no longer applies.
    ClearPanelNotice();
    m_strHexViewReason = FormatProgramString(IDS_HEXVIEW_CANNOT_OPEN, {strPath, strReason});
    m_strUnshownFile = strPath;
    m_unshownFileStatus = status;
    SetTimer(m_hWnd, kFollowFileTimer, kFollowFilePeriodMs, nullptr);
}

void CExtractDlg::ReloadHexView(bool bKeepSelection) {
    if (m_strHexViewFile.empty()) return;
    WaitCursorScope wait;
    wait.Begin();
    CPanelHexView::Place place = m_hexView.GetPlace();
    if (!bKeepSelection) place.selection.reset();
    const std::string strPath = m_strHexViewFile;
    ReadIntoHexView(strPath);
    m_hexView.RestorePlace(place);
    if (m_nFindPos >= m_hexView.GetLength()) m_nFindPos = 0;
}

void CExtractDlg::ReloadHexViewIfChanged() {
    if (m_strHexViewFile.empty() || GetPathStatus(m_strHexViewFile.c_str()).IsUnchangedFrom(m_hexViewFileStatus)) {
        return;
    }
    const std::string strPath = m_strHexViewFile;
    ReloadHexView(true);
    // After a failed read, the notice says why the view is empty instead.
    if (!m_strHexViewFile.empty()) SetPanelNotice(FormatProgramString(IDS_HEXVIEW_RELOADED, {strPath}));
    UpdatePanelStatus();
}

void CExtractDlg::FollowHexViewFile() {
    if (m_strHexViewFile.empty() && m_strUnshownFile.empty()) return;
    SetTimer(m_hWnd, kFollowFileTimer, kFollowFilePeriodMs, nullptr);
    // A Cut changes the file while it runs; the command reloads the view once it has ended.
    if (m_bBackgroundWork) return;
    if (m_strHexViewFile.empty()) {
        // The named file could not be shown: tried again once its path changed, and shown from
        // its first byte when it can be now. A folder or a FIFO in its place gives its reason.
        if (LooksAsBefore(GetPathStatus(m_strUnshownFile.c_str()), m_unshownFileStatus)) return;
        const std::string strPath = m_strUnshownFile;
        ReadIntoHexView(strPath);
        if (!m_strHexViewFile.empty()) {
            m_hexView.RestorePlace(CPanelHexView::Place{});
            m_nFindPos = 0;
            SetPanelNotice(FormatProgramString(IDS_HEXVIEW_SHOWN_NOW, {strPath}));
        }
        UpdatePanelStatus();
        return;
    }
    const PathStatus now = GetPathStatus(m_strHexViewFile.c_str());
    const bool bChanged = !now.IsUnchangedFrom(m_hexViewFileStatus);
    if (!bChanged && m_hexView.DataShrank()) {
        // The file holds fewer bytes than its length says (a system file that claims a page):
        // reading it again would end as early, so it is not shown until its path changes.
        const std::string strPath = m_strHexViewFile;
        ReadIntoHexView(std::string());
        CannotShowHexViewFile(strPath, now, std::strerror(EIO));
        UpdatePanelStatus();
        return;
    }
    if (bChanged || m_hexView.DataShrank()) {
        const std::string strPath = m_strHexViewFile;
        ReloadHexView(true);
        if (!m_strHexViewFile.empty()) {
            SetPanelNotice(FormatProgramString(IDS_HEXVIEW_FOLLOWED,
                                               {strPath, GroupedDecimal(m_hexView.GetLength())}));
        }
        UpdatePanelStatus();
        return;
    }
    if (m_hexView.ReadError() != 0 && m_hexView.ReadError() != m_nToldReadError) {
        m_nToldReadError = m_hexView.ReadError();
        SetPanelNotice(FormatProgramString(IDS_HEXVIEW_UNREADABLE,
                                           {m_strHexViewFile, std::strerror(m_nToldReadError)}));
        UpdatePanelStatus();
    }
    // The note of an interrupted Cut goes with its journal, also while the file stays as it is.
    // The journal is judged again (which reads its record) only once its name shows a change.
    if (!m_strInterruptedCut.empty() &&
        !GetPathStatus(CutJournalPath(m_strHexViewFile).c_str()).IsUnchangedFrom(m_interruptedJournalStatus) &&
        CheckCutJournal(m_strHexViewFile).finding != JournalFinding::Interrupted) {
        m_strInterruptedCut.clear();
        UpdatePanelStatus();
    }
}

void CExtractDlg::OnSearchTextChanged() {
    // Only another text ends the "not found" notice: the dialog also sets the same text again.
    if (m_strNotFoundText.empty()) return;
    std::string strText;
    GetDlgItem(IDC_SEARCH_TEXT)->GetWindowText(strText);
    if (strText == m_strNotFoundText) return;
    ClearPanelNotice();
    UpdatePanelStatus();
}

void CExtractDlg::FocusSearchText() {
    if (!m_bHexViewOpen) OnHexViewToggle();
    FocusField(IDC_SEARCH_TEXT);
}

void CExtractDlg::OnFindNext() {
    // The focus goes back where the search began (the progress window takes it), or to the view
    // after a click.
    const bool bClicked = m_bFindNextClicked;
    m_bFindNextClicked = false;
    CWnd* pFocus = CWnd::GetFocus();
    const HWND hFocus = pFocus != nullptr ? pFocus->m_hWnd : nullptr;
    ReloadHexViewIfChanged();
    UpdateData(TRUE);
    if (m_strSearchText.empty()) return;
    FindPattern pattern;
    if (!ParseFindText(m_strSearchText, pattern)) {
        AfxMessageBox(IDS_FIND_BAD_ESCAPE, MB_ICONEXCLAMATION);
        return;
    }
    WaitCursorScope wait;
    wait.Begin();
    if (!m_hexView.HasData() || m_strHexViewFile.empty()) return;
    const hexview::HexPos n = pattern.bytes.size();
    const hexview::HexPos size = m_hexView.GetLength();
    // Nothing found: the status line says so, and the next search starts at the top.
    const auto notFound = [&] {
        m_nFindPos = 0;
        std::string strNotice;
        AfxLoadString(IDS_FIND_NOT_FOUND, strNotice);
        SetPanelNotice(strNotice);
        m_strNotFoundText = m_strSearchText;
        UpdatePanelStatus();
    };
    if (pattern.bytes.size() > size) {
        notFound();
        return;
    }
    if (m_nFindPos >= size) m_nFindPos = 0;
    // The search reads the file through a source of its own, on a worker thread: a large file
    // shows the progress window, and Cancel leaves the search position as it was.
    hexview::HexFileSource::Opening opening = hexview::HexFileSource::Open(m_strHexViewFile.c_str());
    if (opening.source == nullptr) {
        SetPanelNotice(FormatProgramString(IDS_HEXVIEW_CANNOT_OPEN,
                                           {m_strHexViewFile, std::strerror(opening.error)}));
        UpdatePanelStatus();
        return;
    }
    ByteCountProgress progress(IDS_PHASE_SEARCHING);
    FindResult result;
    const hexview::HexPos from = m_nFindPos;
    m_bBackgroundWork = true;
    RunInBackground(this, progress, [&] {
        result = FindPatternInSource(*opening.source, from, pattern,
                                     [&](hexview::HexPos done, hexview::HexPos total) {
                                         return progress.Update(static_cast<LONGLONG>(done), static_cast<LONGLONG>(total));
                                     });
    });
    m_bBackgroundWork = false;
    if (hFocus != nullptr && ::IsWindow(hFocus) && CWnd::GetFocus() != CWnd::FromHandle(hFocus)) {
        CWnd::FromHandle(hFocus)->SetFocus();
    }
    if (result.outcome == FindOutcome::Cancelled) {
        m_nFindPos = result.position;
        SetPanelNotice(FormatProgramString(IDS_FIND_STOPPED, {HexDigits(result.position)}));
        UpdatePanelStatus();
        return;
    }
    if (result.outcome == FindOutcome::ReadFailed) {
        SetPanelNotice(FormatProgramString(IDS_FIND_READ_FAILED, {m_strHexViewFile, HexDigits(result.position),
                                                                  std::strerror(result.error)}));
        UpdatePanelStatus();
        return;
    }
    const hexview::HexPos found = result.position;
    // A match in bytes the view does not have yet (the file grew since it was read) is not
    // shown; the check before the next command brings the view up to date.
    if (result.outcome != FindOutcome::Found || found + n > m_hexView.GetLength()) {
        notFound();
        return;
    }
    m_hexView.SetSelectionRange(found, found + n - 1, false, true);
    m_hexView.BringIntoSight(found, found + n - 1);
    if (bClicked) m_hexView.SetFocus();
    // The next search begins one byte on, so overlapping matches are found too.
    m_nFindPos = found + 1;
}

void CExtractDlg::FollowPiecesList() {
    if (m_strHexViewFile.empty() || m_strHexViewFile != m_piecesDlg.File() ||
        !m_hexViewFileStatus.IsUnchangedFrom(m_piecesFileStatus)) {
        m_piecesDlg.SetOutOfDate();
    }
    MarkPiecesOnMap();
}

void CExtractDlg::MarkPiecesOnMap() {
    std::vector<CHexEditBase::MapPiece> marks;
    if (m_piecesDlg.HasPieces() && !m_piecesDlg.IsOutOfDate() && m_piecesDlg.File() == m_strHexViewFile) {
        for (const ListedPiece& listed : m_piecesDlg.Pieces()) {
            if (listed.piece.start < 0 || listed.piece.length <= 0) continue;
            const auto first = static_cast<hexview::HexPos>(listed.piece.start);
            marks.push_back({first, first + static_cast<hexview::HexPos>(listed.piece.length), listed.piece.type});
        }
    }
    if (marks.empty() && m_hexView.GetMapPieces().empty()) return;
    m_hexView.SetMapPieces(std::move(marks), true);
}

void CExtractDlg::OnPieces() {
    ReloadHexViewIfChanged();
    if (!m_hexView.HasData() || m_strHexViewFile.empty()) return;
    if (m_piecesDlg.HasPieces() && !m_piecesDlg.IsOutOfDate()) {
        m_piecesDlg.Open(this);
        return;
    }
    // The scan reads the file through a handle of its own, without a lock, as the view does.
    const std::string strPath = m_strHexViewFile;
    const HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, INVALID_HANDLE_VALUE);
    if (hFile == INVALID_HANDLE_VALUE) {
        SetPanelNotice(FormatProgramString(IDS_HEXVIEW_CANNOT_OPEN, {strPath, std::strerror(errno)}));
        UpdatePanelStatus();
        return;
    }
    ByteCountProgress progress(IDS_PHASE_SCANNING);
    std::vector<ListedPiece> pieces;
    ScanOutcome outcome;
    const PathStatus status = m_hexViewFileStatus;
    m_bBackgroundWork = true;
    RunInBackground(this, progress, [&] {
        outcome = ScanFileStreaming(
            hFile,
            [&](const Piece& found, int depth) {
                ListedPiece listed;
                listed.piece.start = found.start;
                listed.piece.length = found.length;
                listed.piece.type = found.type;
                listed.piece.description = found.description;
                listed.piece.end = found.end;
                listed.depth = depth;
                pieces.push_back(std::move(listed));
            },
            [&](LONGLONG done, LONGLONG total) { return progress.Update(done, total); });
    });
    m_bBackgroundWork = false;
    CloseHandle(hFile);
    if (outcome.stopped) return;
    const std::string strCount = GroupedDecimal(pieces.size());
    const std::string strLine =
        outcome.error != 0
            ? FormatProgramString(IDS_PIECES_READ_FAILED,
                                  {strCount, strPath, std::strerror(outcome.error)})
            : FormatProgramString(IDS_PIECES_LISTED, {strCount, strPath});
    m_piecesFileStatus = status;
    m_piecesDlg.SetPieces(std::move(pieces), strPath, strLine);
    MarkPiecesOnMap();
    m_piecesDlg.Open(this);
}

void CExtractDlg::ShowPiece(LONGLONG nFirst, LONGLONG nLast) {
    if (!m_hexView.HasData() || nFirst < 0 || nLast < nFirst ||
        static_cast<hexview::HexPos>(nLast) >= m_hexView.GetLength()) {
        return;
    }
    const auto first = static_cast<hexview::HexPos>(nFirst);
    m_hexView.GoTo(first);
    m_hexView.SetSelectionRange(first, static_cast<hexview::HexPos>(nLast), false, true);
    m_hexView.BringIntoSight(first, first);
}

void CExtractDlg::UsePieceAsRange(LONGLONG nFirst, LONGLONG nLast) {
    if (nFirst < 0 || nLast < nFirst) return;
    UseAsRange(static_cast<hexview::HexPos>(nFirst), static_cast<hexview::HexPos>(nLast));
}

// The byte under the view's own caret. The caret's point is not asked of the system: after the
// view lost the focus, another control may have placed its caret since, and a view scrolled
// since would put another byte under the old point.
hexview::HexPos CExtractDlg::HexViewCaretPosition() const { return m_hexView.GetCaretByte(); }

void CExtractDlg::PickAddress(std::string& strAddress, bool bChooseEndAddress) {
    ReloadHexViewIfChanged();
    UpdateData(TRUE);
    // The buttons are enabled only while the view shows bytes; without any, there is no byte.
    if (!m_hexView.HasData() || m_hexView.GetLength() == 0) return;
    char text[32];
    std::snprintf(text, sizeof(text), "0x%" PRIx64, HexViewCaretPosition());
    if (bChooseEndAddress) m_request.m_nEndKind = kEndAddress;
    strAddress = text;
    UpdateData(FALSE);
}

void CExtractDlg::OnPickStart() { PickAddress(m_request.m_strStart, false); }

void CExtractDlg::OnPickEnd() { PickAddress(m_request.m_strEnd, true); }

void CExtractDlg::OnUseSelectionAsRange() {
    ReloadHexViewIfChanged();
    hexview::HexPos nFirst = 0, nLast = 0;
    if (!m_hexView.GetSelectionRange(nFirst, nLast)) return;
    UseAsRange(nFirst, nLast);
}

void CExtractDlg::UseAsRange(hexview::HexPos nFirst, hexview::HexPos nLast) {
    UpdateData(TRUE);
    char text[32];
    std::snprintf(text, sizeof(text), "0x%" PRIx64, nFirst);
    m_request.m_strStart = text;
    std::snprintf(text, sizeof(text), "0x%" PRIx64, nLast);
    m_request.m_strEnd = text;
    m_request.m_nEndKind = kEndAddress;
    UpdateData(FALSE);
}

void CExtractDlg::OnUseValueAsLength() {
    UpdateData(TRUE);
    m_request.m_strEnd = std::to_string(m_hexView.ChosenLength());
    m_request.m_nEndKind = kEndOffset;
    UpdateData(FALSE);
}

void CExtractDlg::SelectStartRange() {
    const std::optional<hexview::HexPos> start = WholeNumber(m_request.m_strStart);
    if (!m_hexView.HasData() || !start || *start >= m_hexView.GetLength()) return;
    if (m_request.m_strEnd.empty()) {
        m_hexView.GoTo(*start);
        return;
    }
    const std::optional<hexview::HexPos> end = WholeNumber(m_request.m_strEnd);
    if (!end) return;
    hexview::HexPos last;
    if (m_request.m_nEndKind == kEndOffset) {
        if (*end == 0 || *end > m_hexView.GetLength() - *start) return;
        last = *start + *end - 1;
    } else {
        if (*end < *start || *end >= m_hexView.GetLength()) return;
        last = *end;
    }
    m_hexView.GoTo(*start);
    m_hexView.SetSelectionRange(*start, last, false, true);
    m_hexView.BringIntoSight(*start, *start);
}

void CExtractDlg::OnGoToAddress() {
    ReloadHexViewIfChanged();
    if (!m_hexView.HasData() || m_hexView.GetLength() == 0) return;
    CGoToDlg dlg(this);
    const INT_PTR result = dlg.DoModal();
    m_hexView.SetFocus();
    if (result != IDOK) return;
    LONGLONG address = 0;
    if (!StrToInt64ExA(dlg.m_strAddress.c_str(), STIF_SUPPORT_HEX, &address) || address < 0) {
        AfxMessageBox(IDS_GOTO_INVALID, MB_ICONEXCLAMATION);
        return;
    }
    if (static_cast<ULONGLONG>(address) >= m_hexView.GetLength()) {
        AfxMessageBox(IDS_GOTO_BEYOND_END, MB_ICONEXCLAMATION);
        return;
    }
    m_hexView.GoTo(static_cast<hexview::HexPos>(address));
}

void CExtractDlg::UpdatePanelStatus() {
    UpdatePanelControls();
    // The view found its file shorter or bytes it could not read: followed at once, once the
    // view is done with the message that found it.
    if (!m_strHexViewFile.empty() &&
        (m_hexView.DataShrank() || m_hexView.ReadError() != m_nToldReadError)) {
        SetTimer(m_hWnd, kFollowFileTimer, 1, nullptr);
    }
    CWnd* pHelp = GetDlgItem(IDC_PANEL_HELP);
    if (pHelp == nullptr) return;
    // The help text is the line's text from the template, taken before the line shows anything
    // else.
    if (m_strPanelHelp.empty()) pHelp->GetWindowText(m_strPanelHelp);
    // A notice stays until the user moves in the view (its caret, selection or focus changes).
    if (!m_strPanelNotice.empty() && !m_bNoticeMarkPending && CurrentViewMark() != m_noticeMark) ClearPanelNotice();
    std::string strInput;
    GetDlgItem(IDC_INPUT_FILE)->GetWindowText(strInput);
    std::string strCaret;  // the caret and the selection, while a file is shown
    if (m_hexView.HasData()) {
        const hexview::HexPos nCaret = m_hexView.GetCaretByte();
        hexview::HexPos nFirst = 0, nLast = 0;
        const hexview::HexPos nLength = m_hexView.GetSelectionRange(nFirst, nLast) ? nLast - nFirst + 1 : 0;
        strCaret = "Caret at " + HexAndDecimal(nCaret) + "    Selection: " + HexAndDecimal(nLength) + " bytes";
    }
    std::string strLine;  // empty while a named file waits to be loaded
    if (!m_strPanelNotice.empty()) {
        strLine = m_strPanelNotice;
    } else if (!m_strInterruptedCut.empty()) {
        strLine = m_strInterruptedCut;
    } else if (!m_strHexViewReason.empty()) {
        strLine = m_strHexViewReason;
    } else if (m_hexView.HasData()) {
        strLine = strCaret;
    } else if (strInput.empty()) {
        strLine = m_strPanelHelp;
    }
    std::string strShown;
    pHelp->GetWindowText(strShown);
    if (strShown != strLine) pHelp->SetWindowText(strLine.c_str());
    // A screen reader reads the view's description as it changes: the map's tooltip while the
    // pointer is on the map, the caret and the selection while a file is shown (a notice on the
    // line does not hide them), else the line itself.
    const std::string& strDescription =
        !m_hexView.GetMapTip().empty() ? m_hexView.GetMapTip() : m_hexView.HasData() ? strCaret : strLine;
    if (strDescription != m_strHexViewDescription) {
        m_strHexViewDescription = strDescription;
        SetAccessibleDescription(m_hexView.m_hWnd, strDescription.c_str());
    }
}

void CExtractDlg::SetPanelNotice(const std::string& strNotice) {
    ClearPanelNotice();
    m_strPanelNotice = strNotice;
    m_bNoticeMarkPending = true;
}

void CExtractDlg::ClearPanelNotice() {
    m_strPanelNotice.clear();
    m_strNotFoundText.clear();
    m_bNoticeMarkPending = false;
}

CExtractDlg::ViewMark CExtractDlg::CurrentViewMark() const {
    ViewMark mark;
    mark.nCaret = m_hexView.GetCaretByte();
    mark.bSelected = m_hexView.GetSelectionRange(mark.nFirst, mark.nLast);
    mark.bFocused = m_hexView.HasFocusNow();
    return mark;
}

void CExtractDlg::UpdatePanelControls() {
    if (!::IsWindow(m_hWnd) || !::IsWindow(m_hexView.m_hWnd)) return;
    const BOOL bHasData = m_hexView.HasData() ? TRUE : FALSE;
    const BOOL bCanPick = bHasData && m_hexView.HasSelection() ? TRUE : FALSE;
    const auto enable = [&](int nID, BOOL bEnable) {
        CWnd* pControl = GetDlgItem(nID);
        // A control disabled with the focus takes the keyboard with it (the search text, when
        // the file shown goes away): the focus goes to the view first.
        CWnd* pFocus = CWnd::GetFocus();
        if (!bEnable && pFocus != nullptr && pFocus->m_hWnd == pControl->m_hWnd) m_hexView.SetFocus();
        pControl->EnableWindow(bEnable);
    };
    enable(IDC_PICK_START, bCanPick);
    // An Insert has no end address to pick.
    enable(IDC_PICK_END, bCanPick && !InsertChosen() ? TRUE : FALSE);
    enable(IDC_SEARCH_TEXT, bHasData);
    enable(IDC_FIND_NEXT, bHasData);
    enable(IDC_PIECES, bHasData);
}
