// The counting bytes shown, and the recording clipboard and popup menu of the editing tests.
#include "EditingSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace hexviewtest {

void ShowCountingBytes(TestHexEdit& view, std::vector<BYTE>& bytes, UINT count, int height) {
    PlaceView(view, 600, height);
    // The view edits this buffer in place, so the caller must keep the vector alive and unresized
    // while it is attached.
    bytes = Counting(count);
    view.AttachData(bytes.data(), count, true);
    Focus(view);
    Settle();
    // A failed ASSERT only leaves this function; the caller stops too only if it checks, as with
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(LayoutOf(view).nBytesPerRow, 16u);
}

bool RecordingClipboard::Offer(std::unique_ptr<ClipboardOffer> offer) {
    ++setCalls;
    items.clear();
    for (const UINT format : offer->Formats()) {
        // The offer is destroyed on return, so each form is copied out whole here.
        ClipboardItem item{format, std::vector<BYTE>(offer->Size(format))};
        offer->Write(format, 0, item.data.size(), item.data.data());
        items.push_back(std::move(item));
    }
    return true;
}

bool RecordingClipboard::GetItem(UINT format, std::vector<BYTE>& data) {
    const ClipboardItem* item = Find(format);
    if (item == nullptr) return false;
    data = item->data;
    return true;
}

// The pointer goes into `items`, so the next Offer or change to the list invalidates it.
const ClipboardItem* RecordingClipboard::Find(UINT format) const {
    for (const ClipboardItem& item : items) {
        if (item.format == format) return &item;
    }
    return nullptr;
}

std::string RecordingClipboard::Text() const {
    const ClipboardItem* item = Find(CF_TEXT);
    // Emptiness is tested first because back() on an empty vector is undefined.
    if (item == nullptr || item->data.empty() || item->data.back() != 0) {
        ADD_FAILURE() << "no text item ending in a zero byte";
        return std::string();
    }
    // The bytes {'x', 0} give "x".
    return std::string(item->data.begin(), item->data.end() - 1);
}

bool MenuItemEnabled(const RecordingPopupMenus& menus, UINT id) {
    for (const CMenu::Item& item : menus.items) {
        // Either flag alone makes the item count as unavailable.
        if (item.id == id) return (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    ADD_FAILURE() << "the menu has no item " << id;
    return false;
}

int ChangeCount(const HexViewDialog& dialog) {
    int count = 0;
    for (const HexViewDialog::Command& command : dialog.commands) {
        // WM_COMMAND carries the control's id in the low word and the notification code in the
        // high word.
        if (LOWORD(command.wParam) == kViewId && HIWORD(command.wParam) == EN_CHANGE) ++count;
    }
    return count;
}

}  // namespace hexviewtest
