// The panel's pieces list: a modeless window beside the main dialog that lists the known pieces
// of the file the view shows (type, start, length in hexadecimal and decimal, description),
// nested pieces indented under the piece that holds them. Choosing a piece selects its bytes in
// the view; "Use as range" (the button, Enter, a double-click) makes it the dialog's range; Ctrl+C
// copies the list as kelto-cli --scan prints it. The list is virtual: its rows' texts are made as
// they are drawn, so 100,000 pieces scroll as ten do.
#pragma once

#include <string>
#include <vector>

#include "Dialog.h"
#include "ListCtrl.h"
#include "Piece.h"
#include "Resource.h"

// A listed piece and how many listed pieces hold it.
struct ListedPiece {
    Piece piece;
    int depth = 0;
};

// What the list asks of the dialog that owns it.
class IPiecesOwner {
public:
    virtual ~IPiecesOwner() = default;
    // A piece chosen in the list: its bytes nFirst to nLast selected in the view.
    virtual void ShowPiece(LONGLONG nFirst, LONGLONG nLast) = 0;
    // "Use as range": nFirst and nLast become the start and the end address.
    virtual void UsePieceAsRange(LONGLONG nFirst, LONGLONG nLast) = 0;
};

class CPiecesDlg : public CDialog {
public:
    explicit CPiecesDlg(IPiecesOwner& owner) : m_owner(owner) {}

    enum { IDD = IDD_PIECES };

    // The pieces of strFile, in the listed order; strLine is what the window's line says of them.
    // Shown at once while the window is open; otherwise when it opens.
    void SetPieces(std::vector<ListedPiece> pieces, const std::string& strFile, const std::string& strLine);
    // The file changed, or another one is shown: the line says so, nothing can be chosen, and
    // Pieces... scans again.
    void SetOutOfDate();
    bool HasPieces() const { return !m_strFile.empty(); }
    const std::string& File() const { return m_strFile; }
    bool IsOutOfDate() const { return m_bOutOfDate; }
    const std::vector<ListedPiece>& Pieces() const { return m_pieces; }
    // Opens the window beside pBeside, or brings it to the front with the focus in the list.
    void Open(CWnd* pBeside);
    // The list as kelto-cli --scan prints it: one ListedLine a piece.
    std::string ListingText() const;
    // What a cell of the list shows.
    std::string CellText(int nItem, int nColumn) const;

    CListCtrl m_list;  // the list, bound to control 1000

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Esc, Close and the close box close the window; the owner keeps the list.
    void OnCancel() override;
    // Enter runs "Use as range" (the default button).
    void OnOK() override;

    afx_msg void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnItemActivate(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnUseAsRange();
    // Ctrl+C: the listing onto the clipboard, as text.
    void CopyListing();
    // The list's rows, line and buttons as the pieces and their state are now.
    void ShowState();

    DECLARE_MESSAGE_MAP()

private:
    IPiecesOwner& m_owner;
    std::vector<ListedPiece> m_pieces;
    std::string m_strFile;      // the file the pieces were found in; empty before the first scan
    std::string m_strLine;      // what the line says of them
    bool m_bOutOfDate = false;  // the file changed since, or another is shown
};
