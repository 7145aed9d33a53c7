// The clipboard's formats (names registered by the program, each with an id of its own) and the
// real clipboard: one composite item of the toolkit holding every format at once.
#include "Clipboard.h"

#include <map>
#include <memory>
#include <string>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "WindowServices.h"

namespace {

// Maps each registered name to its id. Entries are never removed, so an id stays valid for the
// whole run. As a function's static, the map is built at its first use, which makes registration
// possible during static initialization.
std::map<std::string, UINT>& Formats() {
    static std::map<std::string, UINT> formats;
    return formats;
}

class RealClipboard : public IClipboardSink {
public:
    // The composite is built completely before the clipboard is opened, so an unregistered format
    // fails without touching the current contents.
    bool SetItems(const std::vector<ClipboardItem>& items) override {
        auto composite = std::make_unique<wxDataObjectComposite>();
        for (const ClipboardItem& item : items) {
            if (item.format == CF_TEXT) {
                // Up to the terminating zero byte.
                std::size_t length = 0;
                while (length < item.data.size() && item.data[length] != 0) ++length;
                // The composite owns the objects added to it. Each byte becomes the character of
                // the same code, for example 0xE9 becomes U+00E9, and GetItem turns it back the
                // same way.
                composite->Add(new wxTextDataObject(
                    wxString::From8BitData(reinterpret_cast<const char*>(item.data.data()), length)));
                continue;
            }
            const std::string name = ClipboardFormatName(item.format);
            if (name.empty()) return false;
            auto* custom = new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(name)));
            custom->SetData(item.data.size(), item.data.data());
            composite->Add(custom);
        }
        // The locker opens the clipboard and its destructor closes it, on the failing returns too.
        wxClipboardLocker locker;
        if (!locker) return false;
        // From here on the clipboard owns the composite.
        return wxTheClipboard->SetData(composite.release());
    }

    bool IsFormatAvailable(UINT format) override {
        wxDataFormat wanted;
        if (!ToolkitFormat(format, wanted)) return false;
        wxClipboardLocker locker;
        if (!locker) return false;
        return wxTheClipboard->IsSupported(wanted);
    }

    bool GetItem(UINT format, std::vector<BYTE>& data) override {
        data.clear();
        wxDataFormat wanted;
        if (!ToolkitFormat(format, wanted)) return false;
        wxClipboardLocker locker;
        if (!locker || !wxTheClipboard->IsSupported(wanted)) return false;
        if (format == CF_TEXT) {
            wxTextDataObject text;
            if (!wxTheClipboard->GetData(text)) return false;
            const wxCharBuffer bytes = text.GetText().To8BitData();
            data.assign(bytes.data(), bytes.data() + bytes.length());
            // Puts back the zero byte that SetItems leaves out: the bytes 41 42 00 go out as two
            // characters and come back as three bytes.
            data.push_back(0);
            return true;
        }
        wxCustomDataObject custom(wanted);
        if (!wxTheClipboard->GetData(custom)) return false;
        const auto* bytes = static_cast<const BYTE*>(custom.GetData());
        // An item without bytes leaves data empty but still counts as found.
        if (bytes != nullptr) data.assign(bytes, bytes + custom.GetSize());
        return true;
    }

private:
    static bool ToolkitFormat(UINT format, wxDataFormat& result) {
        if (format == CF_TEXT) {
            result = wxDataFormat(wxDF_TEXT);
            return true;
        }
        const std::string name = ClipboardFormatName(format);
        if (name.empty()) return false;
        result = wxDataFormat(wxString::FromUTF8(name));
        return true;
    }
};

RealClipboard g_realClipboard;
IClipboardSink* g_clipboardSink = &g_realClipboard;

}  // namespace

UINT RegisterClipboardFormat(const char* lpszFormat) {
    if (lpszFormat == nullptr || *lpszFormat == '\0') return 0;
    auto found = Formats().find(lpszFormat);
    if (found != Formats().end()) return found->second;
    // The map's size serves as the next free number: the first name gets 0xC000, the second
    // 0xC001. This stays unique only as long as nothing is erased from the map.
    const UINT id = 0xC000 + static_cast<UINT>(Formats().size());
    Formats().emplace(lpszFormat, id);
    return id;
}

// Searches by id, the reverse of the map's order. An empty result can only mean an unknown id,
// because RegisterClipboardFormat refuses empty names.
std::string ClipboardFormatName(UINT format) {
    for (const auto& entry : Formats()) {
        if (entry.second == format) return entry.first;
    }
    return std::string();
}

IClipboardSink* SetClipboardSink(IClipboardSink* sink) {
    IClipboardSink* previous = g_clipboardSink;
    // The sink is borrowed, not owned: it must outlive its time as the installed one. Passing the
    // returned pointer back later restores the previous sink.
    g_clipboardSink = sink != nullptr ? sink : &g_realClipboard;
    return previous;
}

IClipboardSink& TheClipboard() { return *g_clipboardSink; }
