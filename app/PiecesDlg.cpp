// The panel's pieces list window.
#include "PiecesDlg.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Accessibility.h"
#include "Clipboard.h"
#include "Messages.h"
#include "PieceListing.h"

namespace {

// The text of the listing on the clipboard, held once.
class ListingOffer : public ClipboardOffer {
public:
    explicit ListingOffer(std::string text) : m_text(std::move(text)) {}
    std::vector<UINT> Formats() const override { return {CF_TEXT}; }
    // The count includes the zero byte that ends CF_TEXT: a listing of 3 characters offers 4
    // bytes. Write may be asked for a part at a time, and it relies on offset plus count staying
    // within this size.
    std::size_t Size(UINT format) const override { return format == CF_TEXT ? m_text.size() + 1 : 0; }
    void Write(UINT, std::size_t nOffset, std::size_t nCount, BYTE* pOut) const override {
        // The zero byte after the text is the string's own.
        std::memcpy(pOut, m_text.c_str() + nOffset, nCount);
    }

private:
    std::string m_text;
};

// The four fields of a piece's listed line, without its line end.
std::vector<std::string> ListedFields(const Piece& piece) {
    std::string line = ListedLine(piece);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Only the first three tabs split the line, so a tab in the description stays in the last
    // field. A line with fewer tabs gives fewer fields but at least one, which lets CellText call
    // back() on the result.
    for (int i = 0; i < 3; ++i) {
        const std::size_t tab = line.find('\t', from);
        if (tab == std::string::npos) break;
        fields.push_back(line.substr(from, tab - from));
        from = tab + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

// The indentation of a nested piece's type: two blanks a holder.
constexpr int kIndentPerDepth = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CPiecesDlg, CDialog)
    ON_BN_CLICKED(IDC_USE_AS_RANGE, &CPiecesDlg::OnUseAsRange)
    ON_NOTIFY(LVN_GETDISPINFO, IDC_PIECES_LIST, &CPiecesDlg::OnGetDispInfo)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_PIECES_LIST, &CPiecesDlg::OnItemChanged)
    ON_NOTIFY(LVN_ITEMACTIVATE, IDC_PIECES_LIST, &CPiecesDlg::OnItemActivate)
END_MESSAGE_MAP()

void CPiecesDlg::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_PIECES_LIST, m_list); }

BOOL CPiecesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The headings, one a line of the string; the widths in the list font's characters.
    std::string strColumns;
    AfxLoadString(IDS_PIECES_COLUMNS, strColumns);
    const int characterWidth = 8;
    const int widths[] = {10, 11, 19, 48};
    const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT, LVCFMT_LEFT};
    std::size_t from = 0;
    for (int column = 0; column < 4; ++column) {
        const std::size_t end = strColumns.find('\n', from);
        // When the string has fewer than four lines, from stands at its end and substr gives an
        // empty heading there instead of throwing.
        const std::string heading = strColumns.substr(from, end == std::string::npos ? std::string::npos : end - from);
        m_list.InsertColumn(column, heading.c_str(), formats[column], widths[column] * characterWidth);
        from = end == std::string::npos ? strColumns.size() : end + 1;
    }
    std::string strName;
    AfxLoadString(IDS_PIECES_ACCESSIBLE_NAME, strName);
    SetAccessibleName(m_list.m_hWnd, strName.c_str());
    // SetPieces may have run before there was a window, when it could only store its data. This
    // brings the stored state into the new controls.
    ShowState();
    // The focus in the list, on its first piece, so that arrows and Enter work at once.
    m_list.SetFocus();
    // FALSE tells the dialog manager that the focus has been set here. With TRUE it would move the
    // focus to its own default control.
    return FALSE;
}

void CPiecesDlg::SetPieces(std::vector<ListedPiece> pieces, const std::string& strFile, const std::string& strLine) {
    m_pieces = std::move(pieces);
    m_strFile = strFile;
    m_strLine = strLine;
    m_bOutOfDate = false;
    // Without a window the data only waits in the members, and OnInitDialog shows it later.
    if (m_hWnd != nullptr) ShowState();
}

void CPiecesDlg::SetOutOfDate() {
    // The second test keeps a repeated call from building and showing the same line again. The
    // pieces themselves stay listed and can still be copied, but they can no longer be shown in
    // the view or used as a range.
    if (!HasPieces() || m_bOutOfDate) return;
    m_bOutOfDate = true;
    m_strLine = FormatProgramString(IDS_PIECES_OUT_OF_DATE, {m_strFile});
    if (m_hWnd != nullptr) ShowState();
}

void CPiecesDlg::ShowState() {
    // The list is given only a count. It asks for each cell's text through LVN_GETDISPINFO, which
    // CellText answers from m_pieces, so the count must be set again whenever the pieces change.
    m_list.SetItemCountEx(static_cast<int>(m_pieces.size()));
    GetDlgItem(IDC_PIECES_STATUS)->SetWindowText(m_strLine.c_str());
    GetDlgItem(IDC_USE_AS_RANGE)->EnableWindow(!m_bOutOfDate && !m_pieces.empty() ? TRUE : FALSE);
}

void CPiecesDlg::Open(CWnd* pBeside) {
    // The place is worked out only when the window is created, so one that is already open stays
    // where the user has moved it.
    if (m_hWnd == nullptr) {
        if (!Create(IDD, pBeside)) return;
        // Beside the dialog on its right, else on its left, else at the screen's right edge; the
        // rectangles are client areas, the gap leaves room for the two frames.
        constexpr int kGap = 16;
        RECT dialog, own;
        pBeside->GetWindowRect(&dialog);
        GetWindowRect(&own);
        const int width = own.right - own.left;
        const int screen = GetSystemMetrics(SM_CXSCREEN);
        int x = dialog.right + kGap;
        // On a screen 1920 wide, with the dialog from 700 to 1300 and a list 700 wide, the right
        // side would end at 1316 + 700 = 2016. The left side would start at 700 - 16 - 700 = -16,
        // so the list goes to 1920 - 700 = 1220 and overlaps the dialog.
        if (screen > 0 && x + width > screen) {
            x = dialog.left - kGap - width;
            if (x < 0) x = std::max(0, screen - width);
        }
        MoveWindow(x, dialog.top, width, own.bottom - own.top);
    }
    ShowWindow(SW_SHOW);
    m_list.SetFocus();
}

// The window is modeless, so closing it destroys it rather than ending a modal loop. The pieces
// stay in this object, and the next Open creates a window that lists them again.
void CPiecesDlg::OnCancel() { DestroyWindow(); }

// Enter counts as the button. The base class is not called, so choosing a range does not itself
// close the window.
void CPiecesDlg::OnOK() { OnUseAsRange(); }

BOOL CPiecesDlg::PreTranslateMessage(MSG* pMsg) {
    // The key is caught before the list sees it, so Ctrl+C works whichever control of the window
    // has the focus. A negative key state means that Ctrl is down.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
        CopyListing();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

std::string CPiecesDlg::ListingText() const {
    std::string text;
    for (const ListedPiece& listed : m_pieces) text += ListedLine(listed.piece);
    return text;
}

void CPiecesDlg::CopyListing() {
    if (m_pieces.empty()) return;
    // The text is built now and handed over with the offer, so pieces set later do not alter what
    // was copied.
    TheClipboard().Offer(std::make_unique<ListingOffer>(ListingText()));
}

std::string CPiecesDlg::CellText(int nItem, int nColumn) const {
    // The index comes from the list control, so it is checked against the pieces held now. An
    // index outside them gives an empty cell.
    if (nItem < 0 || static_cast<std::size_t>(nItem) >= m_pieces.size()) return std::string();
    const ListedPiece& listed = m_pieces[static_cast<std::size_t>(nItem)];
    const Piece& piece = listed.piece;
    char text[64];
    switch (nColumn) {
        case 0:
            return std::string(static_cast<std::size_t>(listed.depth * kIndentPerDepth), ' ') + piece.type;
        case 1:
            std::snprintf(text, sizeof(text), "0x%" PRIx64, static_cast<std::uint64_t>(piece.start));
            return text;
        case 2:
            std::snprintf(text, sizeof(text), "0x%" PRIx64 " (%" PRIu64 ")", static_cast<std::uint64_t>(piece.length),
                          static_cast<std::uint64_t>(piece.length));
            return text;
        case 3:
            // The description as the listing writes it, with how the piece's end was found.
            return ListedFields(piece).back();
        default:
            return std::string();
    }
}

void CPiecesDlg::OnGetDispInfo(NMHDR* pNMHDR, LRESULT*) {
    LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item;
    // The list asks for other things than text through the same notification, and only a request
    // with a buffer to fill is answered. A text longer than the buffer is cut and still ends with
    // a zero byte.
    if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
    std::snprintf(item.pszText, static_cast<std::size_t>(item.cchTextMax), "%s", CellText(item.iItem, item.iSubItem).c_str());
}

void CPiecesDlg::OnItemChanged(NMHDR* pNMHDR, LRESULT*) {
    const auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    // A change of selection also reports the row that lost it. Only the row that gains it moves
    // the view, and none does once the list is out of date.
    if (!(change->uNewState & LVIS_SELECTED) || m_bOutOfDate) return;
    if (change->iItem < 0 || static_cast<std::size_t>(change->iItem) >= m_pieces.size()) return;
    const Piece& piece = m_pieces[static_cast<std::size_t>(change->iItem)].piece;
    // The owner takes first and last byte: start 0x10 and length 0x20 give 0x10 to 0x2f.
    m_owner.ShowPiece(piece.start, piece.start + piece.length - 1);
}

void CPiecesDlg::OnItemActivate(NMHDR*, LRESULT*) { OnUseAsRange(); }

void CPiecesDlg::OnUseAsRange() {
    const int nItem = m_list.GetNextItem(-1, LVNI_SELECTED);
    // The button is disabled for an out-of-date list, but Enter and a double click on a row still
    // lead here, so the state is tested again. Without a selected row, GetNextItem gives -1.
    if (m_bOutOfDate || nItem < 0 || static_cast<std::size_t>(nItem) >= m_pieces.size()) return;
    const Piece& piece = m_pieces[static_cast<std::size_t>(nItem)].piece;
    m_owner.UsePieceAsRange(piece.start, piece.start + piece.length - 1);
}
