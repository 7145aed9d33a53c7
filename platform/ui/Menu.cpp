// Menus, popup menus and the system menu.
#include "Menu.h"

#include <vector>

#include <wx/menu.h>

#include "Layer.h"

// Keeps a menu as a plain list of items and builds a toolkit menu from it only while it is being
// shown. Both TrackPopupMenu and ShowSystemMenu go through one replaceable sink, which answers
// with the id of the chosen item, or 0 for none. The first then returns that id or posts it as
// WM_COMMAND, while the second dispatches it at once as WM_SYSCOMMAND.
BOOL CMenu::CreatePopupMenu() {
    m_items.clear();
    return TRUE;
}

BOOL CMenu::DestroyMenu() {
    m_items.clear();
    return TRUE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, const char* lpszNewItem) {
    Item item;
    item.flags = nFlags;
    item.id = (nFlags & (MF_SEPARATOR | MF_POPUP)) ? 0 : static_cast<UINT>(nIDNewItem);
    item.text = lpszNewItem != nullptr ? lpszNewItem : "";
    if (nFlags & MF_POPUP) {
        if (nIDNewItem == 0) return FALSE;
        item.submenu = reinterpret_cast<const CMenu*>(nIDNewItem)->m_items;
    }
    m_items.push_back(item);
    return TRUE;
}

namespace {

// Whether `items` or their submenus hold an item with the command `id` that can be chosen (a
// submenu that cannot be opened holds none).
bool CanChoose(const std::vector<CMenu::Item>& items, UINT id) {
    for (const CMenu::Item& item : items) {
        if (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) continue;
        if ((item.flags & MF_POPUP) ? CanChoose(item.submenu, id) : item.id == id) return true;
    }
    return false;
}

}  // namespace

// A position outside the list gives the largest UINT, while a separator gives 0.
UINT CMenu::GetMenuItemID(int nPos) const {
    if (nPos < 0 || static_cast<std::size_t>(nPos) >= m_items.size()) return static_cast<UINT>(-1);
    return m_items[static_cast<std::size_t>(nPos)].id;
}

// Returns the length of the text, so 0 means either no such item or an item without text. With
// kByPosition, `nIDItem` is an index from 0; otherwise it is a command id, and the first item that
// has it wins.
int CMenu::GetMenuString(UINT nIDItem, std::string& text, UINT nFlags) const {
    constexpr UINT kByPosition = 0x0400;
    text.clear();
    if (nFlags & kByPosition) {
        if (nIDItem >= m_items.size()) return 0;
        text = m_items[nIDItem].text;
        return static_cast<int>(text.size());
    }
    for (const Item& item : m_items) {
        // Separators carry id 0, so without this test a search for id 0 could stop at one.
        if (!(item.flags & MF_SEPARATOR) && item.id == nIDItem) {
            text = item.text;
            return static_cast<int>(text.size());
        }
    }
    return 0;
}

namespace {

class RealPopupMenus : public IPopupMenuSink {
    static constexpr int kFirstEntryId = 1;

public:
    UINT TrackPopupMenu(const CMenu& menu, POINT screenPoint, CWnd* pOwner) override {
        wxWindow* owner = pOwner != nullptr ? layer::ToWindow(pOwner->m_hWnd) : nullptr;
        if (owner == nullptr) return 0;
        // The toolkit takes item ids below 0x7FFF only, while the program's commands reach
        // 0xE1xx (copy, paste) and 0xF060 (close): the entries are numbered by position, and
        // the chosen one answers with the program's own id.
        wxMenu popup;
        std::vector<UINT> commands;
        Fill(popup, menu.Items(), commands);
        const int chosen = owner->GetPopupMenuSelectionFromUser(
            popup, owner->ScreenToClient(wxPoint(screenPoint.x, screenPoint.y)));
        const int position = chosen - kFirstEntryId;
        if (chosen == wxID_NONE || position < 0 || position >= static_cast<int>(commands.size())) return 0;
        return commands[static_cast<std::size_t>(position)];
    }

private:
    // Adds the items to `popup`, their entries numbered in order through submenus too.
    static void Fill(wxMenu& popup, const std::vector<CMenu::Item>& items, std::vector<UINT>& commands) {
        for (const CMenu::Item& item : items) {
            const bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
            if (item.flags & MF_SEPARATOR) {
                popup.AppendSeparator();
            } else if (item.flags & MF_POPUP) {
                auto* submenu = new wxMenu;  // owned by its entry
                Fill(*submenu, item.submenu, commands);
                popup.AppendSubMenu(submenu, layer::ToWx(item.text))->Enable(enabled);
            } else {
                const int entryId = kFirstEntryId + static_cast<int>(commands.size());
                popup.Append(entryId, layer::ToWx(item.text))->Enable(enabled);
                commands.push_back(static_cast<UINT>(item.id));
            }
        }
    }
};

RealPopupMenus g_realPopupMenus;
// Never null, so it is called without a check. The sink is not owned: whoever installs one must
// keep it alive until it is replaced.
IPopupMenuSink* g_popupMenuSink = &g_realPopupMenus;

}  // namespace

IPopupMenuSink* SetPopupMenuSink(IPopupMenuSink* sink) {
    IPopupMenuSink* previous = g_popupMenuSink;
    g_popupMenuSink = sink != nullptr ? sink : &g_realPopupMenus;
    return previous;
}

UINT TrackPopupMenuThroughSink(const CMenu& menu, POINT screenPoint, CWnd* pOwner) {
    return g_popupMenuSink->TrackPopupMenu(menu, screenPoint, pOwner);
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT) {
    if (pWnd == nullptr || !IsWindow(pWnd->m_hWnd)) return FALSE;
    const HWND owner = pWnd->m_hWnd;
    const UINT chosen = TrackPopupMenuThroughSink(*this, POINT{x, y}, pWnd);
    if (nFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // An item that could not be chosen is not passed on, whatever the menu's shower says.
    if (chosen == 0 || !CanChoose(m_items, chosen) || !IsWindow(owner)) return FALSE;
    ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, CN_COMMAND), 0);
    return TRUE;
}

namespace layer {

void ShowSystemMenu(CWnd* window, POINT screenPoint) {
    CMenu* menu = window->GetSystemMenu(FALSE);
    if (menu == nullptr) return;
    // As in TrackPopupMenu, the handle outlives the menu's loop even if the window does not.
    const HWND handle = window->m_hWnd;
    const UINT chosen = TrackPopupMenuThroughSink(*menu, screenPoint, window);
    if (chosen == 0 || !IsWindow(handle)) return;
    DispatchFromToolkit(handle, WM_SYSCOMMAND, chosen,
                        MAKELPARAM(static_cast<unsigned>(screenPoint.x),
                                   static_cast<unsigned>(screenPoint.y)));
}

}  // namespace layer
