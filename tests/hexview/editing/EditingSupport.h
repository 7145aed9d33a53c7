// What the hex view's editing tests share: a view showing counting bytes with the focus, and a
// clipboard and a popup menu that record what the control offers and answer what the test chose,
// each installed for one scope.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Clipboard.h"
#include "HexViewCases.h"
#include "HexViewWindowFixture.h"
#include "Menu.h"
#include "UiRecorders.h"

namespace hexviewtest {

// `count` counting bytes in a writable view placed 600 pixels wide and `height` high, 16 bytes a
// row, with the focus; fails the test when the rows are not 16 bytes.
void ShowCountingBytes(TestHexEdit& view, std::vector<BYTE>& bytes, UINT count, int height);

// An item of the clipboard as one block: a form of what the control offered, or what a test
// puts there for a paste.
struct ClipboardItem {
    UINT format;
    std::vector<BYTE> data;
};

// Takes each offer apart into its forms, in the order offered, as another program would ask for
// them; keeps the items a test put there for a paste.
class RecordingClipboard : public IClipboardSink {
public:
    RecordingClipboard() : m_previous(SetClipboardSink(this)) {}
    ~RecordingClipboard() override { SetClipboardSink(m_previous); }

    bool Offer(std::unique_ptr<ClipboardOffer> offer) override;
    bool IsFormatAvailable(UINT format) override { return Find(format) != nullptr; }
    bool GetItem(UINT format, std::vector<BYTE>& data) override;

    const ClipboardItem* Find(UINT format) const;
    // The CF_TEXT item without its zero byte; fails the test when it lacks one.
    std::string Text() const;

    std::vector<ClipboardItem> items;
    int setCalls = 0;

private:
    IClipboardSink* m_previous;
};

// A "BinaryData" block: the count as given, then the bytes.
using hexcases::BinaryDataBlock;

using testsupport::RecordingPopupMenus;

// Whether the last menu's item with that id could be chosen; fails the test when there is none.
bool MenuItemEnabled(const RecordingPopupMenus& menus, UINT id);

// The EN_CHANGE notifications of the view that reached the dialog.
int ChangeCount(const HexViewDialog& dialog);

}  // namespace hexviewtest
