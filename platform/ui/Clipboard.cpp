// The clipboard's formats (names registered by the program, each with an id of its own) and the
// real clipboard: one toolkit item that serves every form of the program's offer when asked.
#include "Clipboard.h"

#include <malloc.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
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

// The toolkit's side of an offer: it lists the offer's formats and, when another program (or
// this one) asks for one, takes its size and its bytes from the offer, straight into the
// toolkit's buffer. CF_TEXT goes out in the toolkit's two text formats, UTF-8 and plain, which
// are the same bytes for the program's text, without the zero byte that ends it there.
class OfferDataObject : public wxDataObject {
public:
    explicit OfferDataObject(std::unique_ptr<ClipboardOffer> offer) : m_offer(std::move(offer)) {
        for (const UINT format : m_offer->Formats()) {
            if (format == CF_TEXT) {
                m_formats.push_back({wxDataFormat(wxDF_UNICODETEXT), format});
                m_formats.push_back({wxDataFormat(wxDF_TEXT), format});
                continue;
            }
            const std::string name = ClipboardFormatName(format);
            if (name.empty()) m_bNamed = false;
            m_formats.push_back({wxDataFormat(wxString::FromUTF8(name)), format});
        }
    }

    // Called when the clipboard gives the offer up: replaced by the next copy, taken by another
    // program, or at the end. A large copy's block was most of what the program held, and the
    // allocator keeps freed memory for later unless asked: it goes back to the system now.
    ~OfferDataObject() override {
        m_offer.reset();
        malloc_trim(0);
    }

    // Every format has a name the toolkit can offer.
    bool AllFormatsNamed() const { return m_bNamed && !m_formats.empty(); }

    wxDataFormat GetPreferredFormat(Direction) const override { return m_formats.front().toolkit; }

    size_t GetFormatCount(Direction direction) const override {
        return direction == Get ? m_formats.size() : 0;
    }

    void GetAllFormats(wxDataFormat* formats, Direction direction) const override {
        if (direction != Get) return;
        for (const Form& form : m_formats) *formats++ = form.toolkit;
    }

    size_t GetDataSize(const wxDataFormat& format) const override {
        const UINT program = ProgramFormat(format);
        if (program == 0) return 0;
        const std::size_t size = m_offer->Size(program);
        return program == CF_TEXT && size > 0 ? size - 1 : size;
    }

    bool GetDataHere(const wxDataFormat& format, void* buffer) const override {
        const UINT program = ProgramFormat(format);
        if (program == 0) return false;
        m_offer->Write(program, 0, GetDataSize(format), static_cast<BYTE*>(buffer));
        return true;
    }

private:
    struct Form {
        wxDataFormat toolkit;
        UINT program;
    };

    // The program's format for a toolkit format; 0 for one not offered.
    UINT ProgramFormat(const wxDataFormat& format) const {
        for (const Form& form : m_formats) {
            if (form.toolkit == format) return form.program;
        }
        return 0;
    }

    std::unique_ptr<ClipboardOffer> m_offer;
    std::vector<Form> m_formats;
    bool m_bNamed = true;
};

class RealClipboard : public IClipboardSink {
public:
    bool Offer(std::unique_ptr<ClipboardOffer> offer) override {
        if (offer == nullptr) return false;
        auto item = std::make_unique<OfferDataObject>(std::move(offer));
        if (!item->AllFormatsNamed()) return false;
        wxClipboardLocker locker;
        if (!locker) return false;
        return wxTheClipboard->SetData(item.release());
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
