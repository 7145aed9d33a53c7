// The hex view panel of the main dialog: the view's settings and font, folding and unfolding the
// panel, loading the input file into the view, the text search, the two address picks, and the
// enabling of the panel's controls.
#include <cctype>
#include <cstdio>
#include <new>
#include <string>

#include "ExtractDlg.h"
#include "FindText.h"
#include "File.h"
#include "Messages.h"
#include "Paths.h"

namespace {

// Files from this length on are not shown: 512 MiB less 1 KiB.
constexpr ULONGLONG kHexViewLimit = 0x1FFFFC00;

// The colours of the view's three columns.
constexpr COLORREF kAddressBackground = 0xC0C0E0;
constexpr COLORREF kCharactersBackground = 0xC0E0C0;
constexpr COLORREF kHexBackground = 0xE0C0C0;
constexpr COLORREF kTextColor = 0;

}  // namespace

void CExtractDlg::ConfigureHexView() {
    m_hexView.SetAddressDigits(8, false);
    m_hexView.SetBytesPerRow(8, true, false);
    m_hexView.SetShowAddress(true, false);
    m_hexView.SetShowCharacters(true, false);
    m_hexView.SetAddressColors(kAddressBackground, kTextColor, true);
    m_hexView.SetCharacterColors(kCharactersBackground, kTextColor, true);
    m_hexView.SetHexColors(kHexBackground, kTextColor, true);
    m_hexView.SetReadOnly(true, true);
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
    const int height = m_bHexViewOpen ? m_nCompactHeight : m_nFullHeight;
    MoveWindow(rc.left, rc.top, rc.right - rc.left, height, TRUE);
    m_bHexViewOpen = m_bHexViewOpen ? 0 : 1;
    std::string strText;
    AfxLoadString(m_bHexViewOpen ? IDS_HEXVIEW_FOLD : IDS_HEXVIEW_UNFOLD, strText);
    GetDlgItem(IDC_HEXVIEW_TOGGLE)->SetWindowText(strText.c_str());
}

// The view shows the input file or nothing, never the bytes of a file chosen before: a file that
// is gone, empty, too large or cannot be opened leaves it empty. The view is never left
// pointing at a buffer that has been released: it lets go of the old bytes before they are
// freed, and when the new ones cannot be allocated or read, it shows nothing and the dialog
// holds no buffer. A read that ends before the length the file had a moment before (the file
// shrank) counts as a failed read.
void CExtractDlg::LoadHexView() {
    WaitCursorScope wait;
    wait.Begin();
    const char* path = m_request.m_strInputFile.c_str();
    m_hexView.SetData(nullptr, 0, true);
    if (!PathFileExistsA(path) || !m_bHexViewOpen) return;
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return;
    try {
        const ULONGLONG length = file.GetLength();
        if (length == 0 || length >= kHexViewLimit) return;

        const UINT nLength = static_cast<UINT>(length);
        delete[] m_pFileData;
        m_pFileData = new (std::nothrow) BYTE[nLength];
        if (m_pFileData == nullptr) return;
        if (file.Read(m_pFileData, nLength) != nLength) throw CFileException("short read");
        file.Close();
        m_hexView.AttachData(m_pFileData, nLength, true);
    } catch (const CFileException&) {
        delete[] m_pFileData;
        m_pFileData = nullptr;
    }
}

void CExtractDlg::OnFindNext() {
    UpdateData(TRUE);
    if (m_strSearchText.empty()) return;
    FindPattern pattern;
    if (!ParseFindText(m_strSearchText, pattern)) {
        AfxMessageBox(IDS_FIND_BAD_ESCAPE, MB_ICONEXCLAMATION);
        return;
    }
    WaitCursorScope wait;
    wait.Begin();
    const BYTE* pData = m_hexView.GetData();
    if (pData == nullptr) return;
    const UINT n = static_cast<UINT>(pattern.bytes.size());
    const UINT size = m_hexView.GetDataLength();
    if (pattern.bytes.size() > size) {
        m_nFindPos = 0;
        return;
    }
    if (m_nFindPos >= size) m_nFindPos = 0;
    const UINT found = FindPatternNoCase(pData, size, m_nFindPos, pattern);
    if (found >= size) {
        m_nFindPos = 0;
        return;
    }
    m_nFindPos = found;
    m_hexView.SetFocus();
    m_hexView.SetSelection(found, found + n - 1, true, true);
    // The next search begins one byte on, so overlapping matches are found too.
    m_nFindPos = found + 1;
}

// The byte under the view's own caret. The caret's point is not asked of the system: after the
// view lost the focus, another control may have placed its caret since, and a view scrolled
// since would put another byte under the old point.
UINT CExtractDlg::HexViewCaretPosition() const { return m_hexView.GetCaretPosition(); }

void CExtractDlg::PickAddress(std::string& strAddress) {
    UpdateData(TRUE);
    // The buttons are enabled only while the view shows bytes; without any, there is no byte.
    if (m_hexView.GetData() == nullptr || m_hexView.GetDataLength() == 0) return;
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", HexViewCaretPosition());
    m_request.m_nEndKind = 0;
    strAddress = text;
    UpdateData(FALSE);
}

void CExtractDlg::OnPickStart() { PickAddress(m_request.m_strStart); }

void CExtractDlg::OnPickEnd() { PickAddress(m_request.m_strEnd); }

void CExtractDlg::UpdatePanelControls() {
    if (!::IsWindow(m_hWnd) || !::IsWindow(m_hexView.m_hWnd)) return;
    const BOOL bHasData = m_hexView.GetData() != nullptr ? TRUE : FALSE;
    const BOOL bCanPick = bHasData && m_hexView.HasSelection() ? TRUE : FALSE;
    GetDlgItem(IDC_PICK_START)->EnableWindow(bCanPick);
    GetDlgItem(IDC_PICK_END)->EnableWindow(bCanPick);
    GetDlgItem(IDC_SEARCH_TEXT)->EnableWindow(bHasData);
    GetDlgItem(IDC_FIND_NEXT)->EnableWindow(bHasData);
}
