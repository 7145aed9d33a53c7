// The clipboard as the program sees it: an offer of one or more forms of the same data, which
// replaces whatever the clipboard held before, and the items that are on it now. The offer makes
// each form when someone asks for it, so that a large copy holds its data once, however many
// forms it has. Every use passes one replaceable sink, so tests can put items there and read
// back what the program offered.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "UiTypes.h"

// Text of the program's own character set, ending in a zero byte.
constexpr UINT CF_TEXT = 1;

// What a copy puts on the clipboard. The forms are made from what the offer holds, on the window
// thread, each time another program (or this one) asks for one; the offer lives until the
// clipboard gives it up.
class ClipboardOffer {
public:
    virtual ~ClipboardOffer() = default;
    // The formats offered (CF_TEXT or ids from RegisterClipboardFormat), the preferred first.
    virtual std::vector<UINT> Formats() const = 0;
    // The size of the form in that format, in bytes (CF_TEXT with its zero byte); 0 for a format
    // that is not offered.
    virtual std::size_t Size(UINT format) const = 0;
    // Writes the form's bytes from nOffset to nOffset + nCount into pOut; nOffset + nCount must
    // not exceed Size(format).
    virtual void Write(UINT format, std::size_t nOffset, std::size_t nCount, BYTE* pOut) const = 0;
};

class IClipboardSink {
public:
    virtual ~IClipboardSink() = default;
    // Puts the offer on the clipboard in place of its contents. The clipboard keeps it until it
    // is replaced or another program takes the clipboard, and then destroys it. False when the
    // clipboard could not take it; it then keeps what it held, and the offer is destroyed.
    virtual bool Offer(std::unique_ptr<ClipboardOffer> offer) = 0;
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
