// Menus: a list of items, each a command with its text, a submenu with its text, or a separator.
#pragma once

#include <string>
#include <vector>

#include "UiTypes.h"

class CWnd;

class CMenu {
public:
    struct Item {
        UINT flags;  // MF_STRING, MF_POPUP or MF_SEPARATOR, with MF_GRAYED / MF_DISABLED
        UINT id;     // 0 for a separator and a submenu
        std::string text;
        std::vector<Item> submenu;  // MF_POPUP: the submenu's items
    };

    // A popup menu starts empty; DestroyMenu empties it again.
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();

    // With MF_POPUP, nIDNewItem is the address of the submenu (a CMenu), whose items are copied:
    // it is complete before it is appended.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, const char* lpszNewItem = nullptr);
    UINT GetMenuItemCount() const { return static_cast<UINT>(m_items.size()); }
    // The id of the item at nPos; 0 for a separator and a submenu, -1 (as UINT) past the end.
    UINT GetMenuItemID(int nPos) const;
    int GetMenuString(UINT nIDItem, std::string& text, UINT nFlags) const;
    const std::vector<Item>& Items() const { return m_items; }
    void RemoveAll() { m_items.clear(); }

    // Shows the menu with its top-left corner at the screen point (x, y), owned by pWnd. A chosen
    // item is posted to the owner as WM_COMMAND with its id, or with TPM_RETURNCMD returned
    // instead. Returns 0 when nothing was chosen; grayed and disabled items cannot be chosen.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

private:
    std::vector<Item> m_items;
};

// Shows a popup menu at a point on the screen and returns the chosen item's id, or 0 when the
// menu was closed without a choice. Every popup menu passes one replaceable sink, so tests see
// the items and choose one.
class IPopupMenuSink {
public:
    virtual ~IPopupMenuSink() = default;
    virtual UINT TrackPopupMenu(const CMenu& menu, POINT screenPoint, CWnd* pOwner) = 0;
};

// Installs the sink for popup menus; returns the previous one. Null restores the real menus.
IPopupMenuSink* SetPopupMenuSink(IPopupMenuSink* sink);

// Shows the menu through the sink.
UINT TrackPopupMenuThroughSink(const CMenu& menu, POINT screenPoint, CWnd* pOwner);
