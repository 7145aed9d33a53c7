// The list view control of dialog templates (ControlClass::ListView): a report of rows in columns
// whose texts the owner gives as they are drawn (LVS_OWNERDATA), so that a list of 100,000 rows
// costs what one of ten does. The list tells its dialog through WM_NOTIFY: LVN_GETDISPINFO asks
// for a cell's text, LVN_ITEMCHANGED says a row was selected (by the user or by SetItemState),
// LVN_ITEMACTIVATE says a row was double-clicked.
#pragma once

#include <string>

#include "Wnd.h"

constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
constexpr UINT LVN_ITEMACTIVATE = static_cast<UINT>(-114);
constexpr UINT LVN_GETDISPINFO = static_cast<UINT>(-150);

// Row states and the flags of GetNextItem.
constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr int LVNI_ALL = 0x0000;
constexpr int LVNI_SELECTED = 0x0002;

// Column alignments.
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;

// LVIF_TEXT: the cell's text is asked for.
constexpr UINT LVIF_TEXT = 0x0001;

struct LVITEM {
    UINT mask;
    int iItem;
    int iSubItem;
    UINT state;
    UINT stateMask;
    char* pszText;  // the owner writes the text here, at most cchTextMax bytes with its zero
    int cchTextMax;
};

// LVN_GETDISPINFO's lParam.
struct NMLVDISPINFO {
    NMHDR hdr;
    LVITEM item;
};

// LVN_ITEMCHANGED's and LVN_ITEMACTIVATE's lParam: the row and its states before and after.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
};

class CListCtrl : public CWnd {
public:
    // A column at nCol, nWidth pixels wide (-1: as wide as its heading).
    int InsertColumn(int nCol, const char* lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    // How many rows the list has; their texts are asked for as they show. The rows shown are
    // drawn again (their texts may have changed).
    void SetItemCountEx(int iCount, DWORD dwFlags = 0);
    int GetItemCount() const;
    // The first row after nItem (-1: from the start) that has the flags' state; -1 when none.
    int GetNextItem(int nItem, int nFlags) const;
    // LVIS_SELECTED (with LVIS_FOCUSED) in nMask: the row becomes the selected one, or loses its
    // selection; the dialog hears LVN_ITEMCHANGED as after a click.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    // Scrolls the list so that the row shows.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    // The first row shown.
    int GetTopIndex() const;
    // The cell's text, asked of the dialog as drawing it does.
    std::string GetItemText(int nItem, int nSubItem) const;
};
