// Inside the window layer: what stands behind GDI handles and device contexts. Only the layer's
// own sources include this header.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/string.h>
#include <wx/window.h>

#include "Gdi.h"

namespace layer {

enum class GdiKind { Font, Brush, Bitmap, Region };

// One GDI object; its handle is its address, valid while the layer knows it.
struct GdiObject {
    GdiKind kind = GdiKind::Font;
    int stockIndex = -1;  // a stock object, never deleted

    // Fonts: the description, and the toolkit's font made from it on first use.
    LOGFONT logFont{};
    bool fontResolved = false;
    wxFont font;

    // Brushes
    COLORREF color = 0;
    bool hollow = false;

    // Bitmaps
    wxBitmap bitmap;

    // Regions
    RECT rect{};
};

// The object behind a handle, or nullptr when the handle names none (deleted, or never made).
GdiObject* FromGdiHandle(HGDIOBJ handle);
// The toolkit font of a font object (made on first use, since it needs the toolkit running).
const wxFont& FontOf(GdiObject& font);

// The pixels per inch of every DC (LOGPIXELSX, LOGPIXELSY) and of the conversion between a
// LOGFONT's pixels and the toolkit's points: the toolkit's logical text resolution.
int LogicalPixelsPerInch();

wxColour ToWxColour(COLORREF color);
COLORREF FromWxColour(const wxColour& colour);

// Text that the program draws: bytes in the process's locale, or UTF-8, or failing both, one
// character per byte.
wxString TextFromBytes(const char* bytes, std::size_t count);

// The state of one device context.
struct DcState {
    wxDC* dc = nullptr;               // where drawing and measuring go
    std::unique_ptr<wxDC> owned;      // a DC the state made itself
    wxMemoryDC* memory = nullptr;     // set for memory DCs (then owned too)
    wxBitmap ownBitmap;               // a memory DC's initial 1 x 1 bitmap
    CFont* font = nullptr;
    CBitmap* bitmap = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0x00FFFFFF;
    int bkMode = OPAQUE;
    bool hasClip = false;
    wxRect clip;
    // Device pixels per logical pixel of what the DC draws into (2 at GDK_SCALE=2).
    double scale = 1.0;

    // Gives the toolkit's DC the font and the clipping again (selecting a bitmap resets them).
    void Reapply();
};

// The content scale of a DC (1 for none), and of a window (1 for no window): device pixels per
// logical pixel. Memory DCs and bitmaps made compatible with a DC take its scale, so an
// off-screen picture is drawn at the screen's resolution.
double ContentScaleOf(const CDC* dc);
double ContentScaleOf(HWND hWnd);

// The DC that the paint being handled for the window draws into (a window's own paint, or an
// off-screen capture); nullptr outside a paint.
wxDC* PaintTargetOf(const wxWindow* window);
void PushPaintTarget(wxWindow* window, wxDC* dc);
void PopPaintTarget(wxWindow* window);

}  // namespace layer
