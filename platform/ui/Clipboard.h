// The clipboard as the program sees it: items, each a format and its bytes, that are offered
// together and replace whatever the clipboard held before. Every use passes one replaceable
// sink, so tests can put items there and read back what the program offered.
#pragma once

#include <string>
#include <vector>

#include "UiTypes.h"

// Text of the program's own character set, ending in a zero byte.
constexpr UINT CF_TEXT = 1;

struct ClipboardItem {
    UINT format;  // CF_TEXT or an id from RegisterClipboardFormat
    std::vector<BYTE> data;
};

class IClipboardSink {
public:
    virtual ~IClipboardSink() = default;
    // Offers all items at once in place of the clipboard's contents. False when the clipboard
    // could not take them; it then keeps what it held.
    virtual bool SetItems(const std::vector<ClipboardItem>& items) = 0;
    virtual bool IsFormatAvailable(UINT format) = 0;
    // The bytes of the item in that format as the program that put it there gave them (their
    // number may differ from any count they hold); false when there is no such item.
    virtual bool GetItem(UINT format, std::vector<BYTE>& data) = 0;
};

// Installs the sink for the clipboard; returns the previous one. Null restores the real one.
IClipboardSink* SetClipboardSink(IClipboardSink* sink);
IClipboardSink& TheClipboard();

// The id of a format name: the same id for the same name, from 0xC000 on.
UINT RegisterClipboardFormat(const char* lpszFormat);

// The name a format id was registered with; empty for CF_TEXT and for unknown ids.
std::string ClipboardFormatName(UINT format);
