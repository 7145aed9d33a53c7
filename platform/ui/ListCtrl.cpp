// The list view of dialog templates on the toolkit's virtual report list: the toolkit asks for
// the texts of the rows it draws, and the layer asks the dialog (LVN_GETDISPINFO).
#include "ListCtrl.h"

#include <wx/listctrl.h>

#include "Layer.h"

namespace layer {
namespace {

// The most bytes of a cell's text that the dialog may give.
constexpr int kCellTextCapacity = 1024;

// Holds no row texts: its only state of its own is the count of selections told. Questions and
// notices both go to GetParent() as WM_NOTIFY, so the window that answers them must be the list's
// direct parent.
class VirtualListView : public wxListCtrl {
public:
    VirtualListView(wxWindow* parent, int id, const wxRect& rect, long style)
        : wxListCtrl(parent, id, rect.GetPosition(), rect.GetSize(), style) {
        // The count goes up before the dialog hears of the selection, so SetItemState can tell
        // afterwards that this handler ran. Deselection has no binding, so a row that loses its
        // selection sends nothing from here.
        Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
            ++m_selectionsTold;
            Notify(LVN_ITEMCHANGED, static_cast<int>(event.GetIndex()), LVIS_SELECTED | LVIS_FOCUSED, 0);
        });
        // Old and new state are the same because activation changes neither selection nor focus.
        // The toolkit raises this event for Enter as well as for a double-click.
        Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
            Notify(LVN_ITEMACTIVATE, static_cast<int>(event.GetIndex()), LVIS_SELECTED | LVIS_FOCUSED,
                   LVIS_SELECTED | LVIS_FOCUSED);
        });
    }

    // The dialog's text of a cell.
    std::string CellText(long item, long column) const {
        // Zero-filled, so a dialog that does not answer yields an empty text. The answer must be
        // written into this buffer: a different pointer put into pszText is not read back.
        char text[kCellTextCapacity] = {};
        NMLVDISPINFO info = {};
        info.hdr.hwndFrom = ToHandle(this);
        info.hdr.idFrom = static_cast<UINT_PTR>(GetId());
        info.hdr.code = LVN_GETDISPINFO;
        info.item.mask = LVIF_TEXT;
        info.item.iItem = static_cast<int>(item);
        info.item.iSubItem = static_cast<int>(column);
        info.item.pszText = text;
        info.item.cchTextMax = kCellTextCapacity;
        DispatchFromToolkit(ToHandle(GetParent()), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
        // Ends the text even if the handler filled all 1024 bytes, so at most 1023 of them are
        // returned.
        text[kCellTextCapacity - 1] = '\0';
        return text;
    }

    void Notify(UINT code, int item, UINT newState, UINT oldState) {
        NMLISTVIEW info = {};
        info.hdr.hwndFrom = ToHandle(this);
        info.hdr.idFrom = static_cast<UINT_PTR>(GetId());
        info.hdr.code = code;
        info.iItem = item;
        info.uNewState = newState;
        info.uOldState = oldState;
        info.uChanged = 0x8;  // LVIF_STATE
        DispatchFromToolkit(ToHandle(GetParent()), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    }

    // How many selections the toolkit has told of: SetItemState tells one itself when the
    // toolkit did not.
    unsigned SelectionsTold() const { return m_selectionsTold; }

protected:
    // Runs while the toolkit draws, so the dialog's handler is called during painting, once per
    // cell asked for.
    wxString OnGetItemText(long item, long column) const override { return ToWx(CellText(item, column)); }

private:
    unsigned m_selectionsTold = 0;
};

// Null both for a handle without a live window and for a window of another kind, which is why each
// CListCtrl method checks the result first.
VirtualListView* ListOf(HWND hWnd) { return dynamic_cast<VirtualListView*>(ToWindow(hWnd)); }

}  // namespace

// LVS_SINGLESEL is the only template style that has an effect here. The parent window owns the new
// list and deletes it with its other children.
wxWindow* CreateListView(wxWindow* dialog, int id, const wxRect& rect, DWORD style) {
    long toolkitStyle = wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_THEME;
    if (style & LVS_SINGLESEL) toolkitStyle |= wxLC_SINGLE_SEL;
    return new VirtualListView(dialog, id, rect, toolkitStyle);
}

}  // namespace layer

using layer::ListOf;

int CListCtrl::InsertColumn(int nCol, const char* lpszColumnHeading, int nFormat, int nWidth) {
    auto* list = ListOf(m_hWnd);
    if (list == nullptr) return -1;
    const int format = nFormat == LVCFMT_RIGHT ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT;
    // A negative width becomes wxLIST_AUTOSIZE_USEHEADER because the toolkit reads a plain -1 as
    // wxLIST_AUTOSIZE, which sizes by the contents instead of the heading.
    return static_cast<int>(list->InsertColumn(nCol, layer::ToWx(lpszColumnHeading != nullptr ? lpszColumnHeading : ""),
                                               format, nWidth < 0 ? wxLIST_AUTOSIZE_USEHEADER : nWidth));
}

int CListCtrl::GetColumnWidth(int nCol) const {
    auto* list = ListOf(m_hWnd);
    return list != nullptr ? list->GetColumnWidth(nCol) : 0;
}

// Unlike in InsertColumn, a negative cx reaches the toolkit unchanged, so -1 means wxLIST_AUTOSIZE
// here.
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    auto* list = ListOf(m_hWnd);
    return list != nullptr && list->SetColumnWidth(nCol, cx) ? TRUE : FALSE;
}

// The flags are ignored: the list is redrawn whatever they say, also when the count stays the
// same.
void CListCtrl::SetItemCountEx(int iCount, DWORD) {
    auto* list = ListOf(m_hWnd);
    if (list == nullptr) return;
    list->SetItemCount(iCount);
    list->Refresh();
}

int CListCtrl::GetItemCount() const {
    auto* list = ListOf(m_hWnd);
    return list != nullptr ? list->GetItemCount() : 0;
}

// Passing each result back in walks the matches: with rows 2 and 5 selected, LVNI_SELECTED gives 2
// from -1, then 5 from 2, then -1 from 5.
int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    auto* list = ListOf(m_hWnd);
    if (list == nullptr) return -1;
    const int state = (nFlags & LVNI_SELECTED) ? wxLIST_STATE_SELECTED : wxLIST_STATE_DONTCARE;
    return static_cast<int>(list->GetNextItem(nItem, wxLIST_NEXT_ALL, state));
}

// nMask names the states to change and nState their new values: a mask of 3 with state 2 selects
// the row and takes its focus away.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    auto* list = ListOf(m_hWnd);
    if (list == nullptr || nItem < 0 || nItem >= list->GetItemCount()) return FALSE;
    long state = 0, mask = 0;
    if (nMask & LVIS_SELECTED) {
        mask |= wxLIST_STATE_SELECTED;
        if (nState & LVIS_SELECTED) state |= wxLIST_STATE_SELECTED;
    }
    if (nMask & LVIS_FOCUSED) {
        mask |= wxLIST_STATE_FOCUSED;
        if (nState & LVIS_FOCUSED) state |= wxLIST_STATE_FOCUSED;
    }
    // Both values must be read before the state changes. The toolkit may raise its selection event
    // inside SetItemState; the count has then moved, and a second notice is not sent.
    const unsigned told = list->SelectionsTold();
    const bool wasSelected = (list->GetItemState(nItem, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != 0;
    if (!list->SetItemState(nItem, state, mask)) return FALSE;
    // A row that became selected is told of as a click would tell it.
    if ((state & wxLIST_STATE_SELECTED) && !wasSelected && list->SelectionsTold() == told) {
        list->Notify(LVN_ITEMCHANGED, nItem, LVIS_SELECTED | LVIS_FOCUSED, 0);
    }
    return TRUE;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    auto* list = ListOf(m_hWnd);
    return list != nullptr && list->EnsureVisible(nItem) ? TRUE : FALSE;
}

int CListCtrl::GetTopIndex() const {
    auto* list = ListOf(m_hWnd);
    return list != nullptr ? static_cast<int>(list->GetTopItem()) : 0;
}

// A row out of range gives an empty text without asking the dialog, while nSubItem reaches its
// handler unchecked. Nothing is cached, so each call sends LVN_GETDISPINFO again.
std::string CListCtrl::GetItemText(int nItem, int nSubItem) const {
    auto* list = ListOf(m_hWnd);
    if (list == nullptr || nItem < 0 || nItem >= list->GetItemCount()) return std::string();
    return list->CellText(nItem, nSubItem);
}
