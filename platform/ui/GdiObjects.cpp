// GDI objects behind handles: fonts made from a LOGFONT, solid brushes, bitmaps, rectangular
// regions, the stock objects, and the desktop's colours.
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <wx/app.h>
#include <wx/fontenum.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <gdk/gdk.h>

#include "LayerGdi.h"

namespace layer {
namespace {

// Objects outlive the toolkit's shutdown at the end of the program, so they are never destroyed
// by static destructors: the maps are made once and kept.
std::unordered_map<const GdiObject*, std::unique_ptr<GdiObject>>& Objects() {
    // Each object is filed under its own address, so a handle can be looked up by its pointer
    // value alone, before anything reads through it.
    static auto* objects = new std::unordered_map<const GdiObject*, std::unique_ptr<GdiObject>>;
    return *objects;
}

// The stock table is indexed directly by stock number, so it needs 18 slots for the highest one,
// 17. A stock object with a higher number needs a larger count here, or StockObject turns it down.
constexpr int kStockCount = DEFAULT_GUI_FONT + 1;

// Makes a stock object on the first request and keeps it in the table, so the same index gives the
// same pointer each time; FromGdiHandle relies on that to recognise stock handles. These objects
// are not entered in Objects(), and their stockIndex of 0 or more keeps DeleteObject from erasing
// them.
GdiObject* StockObject(int index) {
    static GdiObject** stock = new GdiObject* [kStockCount] {};
    if (index < 0 || index >= kStockCount) return nullptr;
    if (stock[index] != nullptr) return stock[index];
    auto* object = new GdiObject;
    object->stockIndex = index;
    switch (index) {
        case WHITE_BRUSH:
            object->kind = GdiKind::Brush;
            object->color = RGB(255, 255, 255);
            break;
        case BLACK_BRUSH:
            object->kind = GdiKind::Brush;
            object->color = RGB(0, 0, 0);
            break;
        case NULL_BRUSH:
            object->kind = GdiKind::Brush;
            object->hollow = true;
            break;
        case ANSI_FIXED_FONT:
        case ANSI_VAR_FONT:
        case SYSTEM_FONT:
        case SYSTEM_FIXED_FONT:
        case DEFAULT_GUI_FONT:
            object->kind = GdiKind::Font;
            break;
        default:
            // A number inside the range that names no supported object, such as 1, ends here. Its
            // slot stays null and the caller gets nullptr.
            delete object;
            return nullptr;
    }
    stock[index] = object;
    return object;
}

bool ToolkitRunning() { return wxTheApp != nullptr; }

// The size used where a font gives no height of its own: the interface font's, or 10 points while
// no toolkit runs or when the toolkit reports no positive size.
double NormalPointSize() {
    if (!ToolkitRunning()) return 10.0;
    const double size = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    return size > 0 ? size : 10.0;
}

void CopyFaceName(LOGFONT& logFont, const wxString& face) {
    const std::string name = face.utf8_string();
    // Clearing the whole field first supplies the terminating null, since at most LF_FACESIZE - 1
    // = 31 bytes are copied after it.
    std::memset(logFont.lfFaceName, 0, sizeof(logFont.lfFaceName));
    std::memcpy(logFont.lfFaceName, name.data(), std::min<std::size_t>(name.size(), LF_FACESIZE - 1));
}

// The description of a stock font, made when it is first asked for: the desktop's monospace
// font for the fixed ones, its interface font for the others, at the interface font's size.
void DescribeStockFont(GdiObject& object) {
    // A height other than 0 marks the description as already made. The height set below is at most
    // -1, so the mark holds, and later calls keep the first description even if the desktop's font
    // changes.
    if (object.logFont.lfHeight != 0) return;
    LOGFONT& logFont = object.logFont;
    // Points to pixels, rounded, and negative because that means a character height: 10 points at
    // 96 per inch give 13.33, so -13.
    logFont.lfHeight = -std::max(1, static_cast<int>(NormalPointSize() * LogicalPixelsPerInch() / 72.0 + 0.5));
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    const bool fixed = object.stockIndex == ANSI_FIXED_FONT || object.stockIndex == SYSTEM_FIXED_FONT;
    if (fixed) {
        logFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        CopyFaceName(logFont, "Monospace");
    } else {
        logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        // Without a toolkit the face name stays empty, and MakeFont then chooses by family alone.
        if (ToolkitRunning()) {
            CopyFaceName(logFont, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName());
        }
    }
}

wxFontFamily FamilyOf(const LOGFONT& logFont) {
    // The pitch bits are tested before the family bits, so FIXED_PITCH wins over any family:
    // FIXED_PITCH | FF_ROMAN (0x11) still gives the teletype family.
    if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH) return wxFONTFAMILY_TELETYPE;
    switch (logFont.lfPitchAndFamily & 0xF0) {
        case FF_ROMAN: return wxFONTFAMILY_ROMAN;
        case FF_SWISS: return wxFONTFAMILY_SWISS;
        case FF_MODERN: return wxFONTFAMILY_TELETYPE;
        case FF_SCRIPT: return wxFONTFAMILY_SCRIPT;
        case FF_DECORATIVE: return wxFONTFAMILY_DECORATIVE;
        default: return wxFONTFAMILY_DEFAULT;
    }
}

// Turns a description into a toolkit font in two attempts: with the named face if it is installed
// and has the pitch asked for, otherwise with the family, size and style alone.
wxFont MakeFont(const LOGFONT& logFont) {
    const LONG height = logFont.lfHeight < 0 ? -logFont.lfHeight : logFont.lfHeight;
    // The reverse of the conversion in DescribeStockFont: 13 pixels at 96 per inch are 9.75
    // points. The sign was dropped above, so 13 and -13 give the same font.
    const double points = height > 0 ? height * 72.0 / LogicalPixelsPerInch() : NormalPointSize();
    wxFontInfo info(points);
    info.Family(FamilyOf(logFont));
    // FW_DONTCARE is 0 and leaves the toolkit's default weight; other positive weights are held to
    // 1 to 1000.
    if (logFont.lfWeight > 0) info.Weight(std::clamp<int>(logFont.lfWeight, 1, 1000));
    if (logFont.lfItalic) info.Italic();
    if (logFont.lfUnderline) info.Underlined();
    if (logFont.lfStrikeOut) info.Strikethrough();

    // A name that fills all 32 bytes has no terminating null, so the search for its end must stop
    // at the field's size.
    const std::size_t faceLength = strnlen(logFont.lfFaceName, LF_FACESIZE);
    const wxString face = wxString::FromUTF8(logFont.lfFaceName, faceLength);
    const bool fixedPitch = (logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH;
    if (!face.empty() && wxFontEnumerator::IsValidFacename(face)) {
        // The face goes into a copy, so that info stays without one for the fallback at the end.
        wxFontInfo withFace = info;
        withFace.FaceName(face);
        wxFont font(withFace);
        // A fixed pitch asked of a face that has none gets the monospace font instead.
        if (font.IsOk() && (!fixedPitch || font.IsFixedWidth())) return font;
    }
    return wxFont(info);
}

}  // namespace

int LogicalPixelsPerInch() {
    if (!ToolkitRunning()) return 96;
    // The resolution that the toolkit lays out text with, in its logical pixels: 96 times the
    // desktop's text-scaling factor, whatever the window scale (GDK_SCALE) multiplies it by on
    // the screen. A LOGFONT's pixel height taken with it comes back as the points it was made of.
    const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    // GDK reports -1 when no resolution is set; 96 stands in for it, which also keeps the
    // divisions by this value away from zero.
    return resolution > 0 ? static_cast<int>(resolution + 0.5) : 96;
}

// Checks a handle by comparing addresses, first with the stock objects and then with the
// registered ones, and gives nullptr for a pointer found in neither. The stock loop also creates
// the supported stock objects that do not exist yet.
GdiObject* FromGdiHandle(HGDIOBJ handle) {
    if (handle == nullptr) return nullptr;
    auto* object = static_cast<GdiObject*>(handle);
    for (int index = 0; index < kStockCount; ++index) {
        if (StockObject(index) == object) return object;
    }
    auto found = Objects().find(object);
    return found != Objects().end() ? found->second.get() : nullptr;
}

// The toolkit font is made at first use and then kept in the object, so the face is looked up
// once. The reference points into the object and ends with it. A stock font must get its
// description before MakeFont reads it.
const wxFont& FontOf(GdiObject& font) {
    if (!font.fontResolved) {
        if (font.stockIndex >= 0) DescribeStockFont(font);
        font.font = MakeFont(font.logFont);
        font.fontResolved = true;
    }
    return font.font;
}

wxColour ToWxColour(COLORREF color) {
    return wxColour(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromWxColour(const wxColour& colour) {
    return RGB(colour.Red(), colour.Green(), colour.Blue());
}

// Tries the strictest reading first: plain ASCII, then the locale's encoding, where more than one
// byte per character is taken as UTF-8. An empty result for non-ASCII bytes means that the
// conversion failed, and Latin-1, which has a character for each byte, takes over. In a UTF-8
// locale the single byte 0xE9 ends up there as U+00E9.
wxString TextFromBytes(const char* bytes, std::size_t count) {
    bool ascii = true;
    for (std::size_t i = 0; i < count && ascii; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) return wxString::FromAscii(bytes, count);
    wxString text;
    if (MB_CUR_MAX == 1) {
        text = wxString(bytes, wxConvLibc, count);  // a single-byte code page
    } else {
        text = wxString::FromUTF8(bytes, count);
    }
    if (text.empty()) text = wxString(bytes, wxConvISO8859_1, count);
    return text;
}

namespace {

// Hands the object to the map, which owns it until DeleteObject erases the entry. The address is
// taken before the move, which empties the pointer, and serves as both key and handle.
HGDIOBJ Register(std::unique_ptr<GdiObject> object) {
    GdiObject* raw = object.get();
    Objects()[raw] = std::move(object);
    return raw;
}

}  // namespace

}  // namespace layer

using layer::FromGdiHandle;
using layer::GdiKind;
using layer::GdiObject;

HGDIOBJ GetStockObject(int nIndex) { return layer::StockObject(nIndex); }

BOOL DeleteObject(HGDIOBJ hObject) {
    GdiObject* object = FromGdiHandle(hObject);
    if (object == nullptr) return FALSE;
    // Erasing the entry destroys the object, so its handle is no longer found afterwards. A stock
    // object skips this, and the call still reports TRUE.
    if (object->stockIndex < 0) layer::Objects().erase(object);
    return TRUE;
}

// Only fonts have a description here; other kinds give 0. With a null buffer nothing is copied and
// the result is the size that the buffer needs.
int GetObject(HGDIOBJ hObject, int nCount, void* lpObject) {
    GdiObject* object = FromGdiHandle(hObject);
    if (object == nullptr || object->kind != GdiKind::Font) return 0;
    // A stock font that has not been used yet still has an empty description, so it is filled in
    // before the copy.
    if (object->stockIndex >= 0) layer::DescribeStockFont(*object);
    if (lpObject == nullptr) return static_cast<int>(sizeof(LOGFONT));
    if (nCount < static_cast<int>(sizeof(LOGFONT))) return 0;
    std::memcpy(lpObject, &object->logFont, sizeof(LOGFONT));
    return static_cast<int>(sizeof(LOGFONT));
}

// Only the description is stored. The face is not looked up until FontOf needs it, so an unknown
// face does not make this call fail.
HFONT CreateFontIndirect(const LOGFONT* lpLogFont) {
    if (lpLogFont == nullptr) return nullptr;
    auto object = std::make_unique<GdiObject>();
    object->kind = GdiKind::Font;
    object->logFont = *lpLogFont;
    return static_cast<HFONT>(layer::Register(std::move(object)));
}

COLORREF GetSysColor(int nIndex) {
    struct Entry {
        int index;
        wxSystemColour colour;
        COLORREF fallback;
    };
    static const Entry kEntries[] = {
        {COLOR_WINDOW, wxSYS_COLOUR_WINDOW, RGB(255, 255, 255)},
        {COLOR_WINDOWTEXT, wxSYS_COLOUR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_HIGHLIGHT, wxSYS_COLOUR_HIGHLIGHT, RGB(0, 120, 215)},
        {COLOR_HIGHLIGHTTEXT, wxSYS_COLOUR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_BTNFACE, wxSYS_COLOUR_BTNFACE, RGB(240, 240, 240)},
        {COLOR_GRAYTEXT, wxSYS_COLOUR_GRAYTEXT, RGB(109, 109, 109)},
        {COLOR_BTNTEXT, wxSYS_COLOUR_BTNTEXT, RGB(0, 0, 0)},
        {COLOR_HOTLIGHT, wxSYS_COLOUR_HOTLIGHT, RGB(0, 102, 204)},
    };
    for (const Entry& entry : kEntries) {
        if (entry.index != nIndex) continue;
        if (!layer::ToolkitRunning()) return entry.fallback;
        return layer::FromWxColour(wxSystemSettings::GetColour(entry.colour));
    }
    // An index that is not in the table gives 0, which is also the value of black.
    return 0;
}

BOOL IsDarkTheme() {
    if (!layer::ToolkitRunning()) return FALSE;
    return wxSystemSettings::GetAppearance().IsDark() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// The object classes

CGdiObject::~CGdiObject() { DeleteObject(); }

// Takes over the handle only when this object holds none; on FALSE, ownership stays with the
// caller.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr || m_hObject != nullptr) return FALSE;
    m_hObject = hObject;
    return TRUE;
}

// Gives the handle up to the caller, so the destructor no longer deletes it.
HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    return handle;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    // Detach empties the member before the object goes, so a second call, or the destructor after
    // this one, finds nothing to delete.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
    return Attach(::GetStockObject(nIndex));
}

int CGdiObject::GetObject(int nCount, void* lpObject) const {
    return ::GetObject(m_hObject, nCount, lpObject);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    return Attach(::CreateFontIndirect(lpLogFont));
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
    return GetObject(static_cast<int>(sizeof(LOGFONT)), pLogFont);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    // Tested before the brush is made: Attach would refuse a second handle, and the new brush
    // would stay registered with no owner.
    if (m_hObject != nullptr) return FALSE;
    auto object = std::make_unique<GdiObject>();
    object->kind = GdiKind::Brush;
    object->color = crColor;
    return Attach(layer::Register(std::move(object)));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    if (m_hObject != nullptr) return FALSE;
    auto object = std::make_unique<GdiObject>();
    object->kind = GdiKind::Bitmap;
    // The size in the DC's logical pixels, the pixels at its content scale: drawn at scale 2 it
    // holds twice as many pixels each way, and text drawn into it is as sharp as on the screen.
    object->bitmap.CreateWithDIPSize(wxSize(std::max(nWidth, 1), std::max(nHeight, 1)),
                                     layer::ContentScaleOf(pDC), 24);
    // A bitmap that could not be made is freed here with its unique_ptr and never gets a handle.
    if (!object->bitmap.IsOk()) return FALSE;
    return Attach(layer::Register(std::move(object)));
}

LONG CBitmap::GetBitmapBits(DWORD dwCount, void* lpBits) const {
    GdiObject* object = FromGdiHandle(m_hObject);
    if (object == nullptr || object->kind != GdiKind::Bitmap || lpBits == nullptr) return 0;
    const wxImage image = object->bitmap.ConvertToImage();
    const unsigned char* rgb = image.GetData();
    const std::size_t pixels = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
    // Only whole pixels are copied: a dwCount of 10 gives 2 pixels, and the function returns 8.
    const std::size_t count = std::min<std::size_t>(dwCount / 4, pixels);
    auto* bits = static_cast<BYTE*>(lpBits);
    for (std::size_t i = 0; i < count; ++i) {
        // The image holds red, green, blue in 3 bytes, and the output wants blue first in 4. Pixel
        // 1 is read from bytes 3 to 5 and written to bytes 4 to 7 as rgb[5], rgb[4], rgb[3], 0.
        bits[4 * i] = rgb[3 * i + 2];
        bits[4 * i + 1] = rgb[3 * i + 1];
        bits[4 * i + 2] = rgb[3 * i];
        bits[4 * i + 3] = 0;
    }
    return static_cast<LONG>(4 * count);
}

SIZE CBitmap::GetBitmapDimension() const {
    GdiObject* object = FromGdiHandle(m_hObject);
    if (object == nullptr || object->kind != GdiKind::Bitmap) return SIZE{0, 0};
    return SIZE{object->bitmap.GetWidth(), object->bitmap.GetHeight()};
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    if (m_hObject != nullptr) return FALSE;
    auto object = std::make_unique<GdiObject>();
    object->kind = GdiKind::Region;
    // The corners may come in any order: (10, 20, 5, 8) is stored as left 5, top 8, right 10,
    // bottom 20.
    object->rect = RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return Attach(layer::Register(std::move(object)));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) {
    // The null test comes first, so a null rectangle gives FALSE without being read.
    return lpRect != nullptr && CreateRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}
