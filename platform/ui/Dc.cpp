// Device contexts: drawing into a window's paint or a bitmap, and measuring text, on the
// toolkit's DCs.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "CustomWindow.h"
#include "Layer.h"
#include "LayerGdi.h"

namespace layer {
namespace {

// Pairs of a window and the DC it paints into, the latest push at the end. One window may stand
// here more than once, so both the search and the removal start from the end.
std::vector<std::pair<const wxWindow*, wxDC*>>& PaintTargets() {
    static std::vector<std::pair<const wxWindow*, wxDC*>> targets;
    return targets;
}

// The addresses of the CDC objects that exist, entered by the constructor and removed by the
// destructor. FromHandle needs them to check a handle before it reads through it.
std::unordered_set<const CDC*>& LiveDcs() {
    static std::unordered_set<const CDC*> dcs;
    return dcs;
}

}  // namespace

wxDC* PaintTargetOf(const wxWindow* window) {
    auto& targets = PaintTargets();
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        if (it->first == window) return it->second;
    }
    return nullptr;
}

void PushPaintTarget(wxWindow* window, wxDC* dc) { PaintTargets().emplace_back(window, dc); }

// Removes only the latest entry of the window, so an outer paint of the same window gets its own
// target back. The loop counts down by hand because erase takes no reverse iterator.
void PopPaintTarget(wxWindow* window) {
    auto& targets = PaintTargets();
    for (auto it = targets.end(); it != targets.begin();) {
        --it;
        if (it->first == window) {
            targets.erase(it);
            return;
        }
    }
}

// Brings the toolkit's DC in line with the font and clip kept here; needed whenever the target
// changes or someone else has drawn on it. The old region must go first, as SetClippingRegion only
// narrows the one in force. An empty clip is not passed on: Drawable then stops Fill and DrawText
// before they draw.
void DcState::Reapply() {
    if (dc == nullptr) return;
    GdiObject* object = font != nullptr ? FromGdiHandle(font->m_hObject) : nullptr;
    dc->SetFont(object != nullptr ? FontOf(*object) : *wxNORMAL_FONT);
    dc->DestroyClippingRegion();
    if (hasClip && !clip.IsEmpty()) dc->SetClippingRegion(clip);
}

}  // namespace layer

using layer::DcState;
using layer::FromGdiHandle;
using layer::GdiKind;
using layer::GdiObject;

// The steps that set up the state inside a CDC. MakeMemory or Borrow comes first and SetHandle
// last, because a handle that is not null marks the DC as ready.
struct DcAccess {
    // A memory DC of 1 x 1 pixels, as a new memory DC has: what it draws goes nowhere. It has
    // the content scale of the DC or window it is made for, so that it measures text as they
    // draw it.
    static void MakeMemory(CDC& dc, double scale) {
        DcState& state = *dc.m_state;
        auto memory = std::make_unique<wxMemoryDC>();
        state.ownBitmap.CreateWithDIPSize(wxSize(1, 1), scale, 24);
        state.scale = scale;
        memory->SelectObject(state.ownBitmap);
        // The plain pointers are taken before the move below, which leaves `memory` empty. They
        // stay good as long as `owned` holds the DC.
        state.memory = memory.get();
        state.dc = memory.get();
        state.owned = std::move(memory);
        state.Reapply();
    }
    // Leaves `owned` and `memory` empty even when the target is a memory DC. DeleteDC therefore
    // does not destroy the target, and no CBitmap can be selected into it.
    static void Borrow(CDC& dc, wxDC* target) {
        dc.m_state->dc = target;
        // A memory DC (PrintWindow into a bitmap) draws at its bitmap's scale.
        const auto* memory = dynamic_cast<const wxMemoryDC*>(target);
        dc.m_state->scale = memory != nullptr && memory->GetSelectedBitmap().IsOk()
                                ? memory->GetSelectedBitmap().GetScaleFactor()
                                : target->GetContentScaleFactor();
        dc.m_state->Reapply();
    }
    // The handle is the address of the CDC itself, which FromHandle turns back into the object.
    static void SetHandle(CDC& dc) { dc.m_hDC = reinterpret_cast<HDC>(&dc); }
    static DcState& State(CDC& dc) { return *dc.m_state; }
    static double Scale(const CDC* dc) {
        return dc != nullptr && dc->m_hDC != nullptr ? dc->m_state->scale : 1.0;
    }
};

namespace layer {

double ContentScaleOf(const CDC* dc) { return DcAccess::Scale(dc); }

double ContentScaleOf(HWND hWnd) {
    const wxWindow* window = ToWindow(hWnd);
    const double scale = window != nullptr ? window->GetContentScaleFactor() : 1.0;
    return scale > 0 ? scale : 1.0;
}

}  // namespace layer

namespace {

// The distance is taken in 64 bits and then limited: from -2000000000 to 2000000000 it is
// 4000000000, which becomes 2147483647. A reversed pair such as 10 to 4 gives -6, which becomes 0,
// an empty rectangle.
int Extent(LONG from, LONG to) {
    const long long extent = static_cast<long long>(to) - from;
    return static_cast<int>(std::clamp<long long>(extent, 0, INT32_MAX));
}

wxRect ToWxRect(const RECT& rect) {
    return wxRect(rect.left, rect.top, Extent(rect.left, rect.right), Extent(rect.top, rect.bottom));
}

// The rectangle that drawing may reach: the rectangle itself, cut by the clipping region.
bool Drawable(const DcState& state, wxRect& rect) {
    if (state.hasClip) rect.Intersect(state.clip);
    return !rect.IsEmpty();
}

void Fill(DcState& state, const RECT& rect, COLORREF color) {
    wxRect area = ToWxRect(rect);
    if (state.dc == nullptr || !Drawable(state, area)) return;
    // Without the transparent pen, DrawRectangle would also draw an outline with whatever pen was
    // set last.
    state.dc->SetPen(*wxTRANSPARENT_PEN);
    state.dc->SetBrush(wxBrush(layer::ToWxColour(color)));
    state.dc->DrawRectangle(area);
}

}  // namespace

CDC::CDC() : m_state(std::make_unique<DcState>()) { layer::LiveDcs().insert(this); }

CDC::~CDC() {
    // For a paint or client DC this is the second call, after the one in its own destructor; it
    // finds no handle and does nothing.
    DeleteDC();
    layer::LiveDcs().erase(this);
}

CDC* CDC::FromHandle(HDC hDC) {
    auto* dc = reinterpret_cast<CDC*>(hDC);
    // The set is asked first, so that m_hDC is read only from an object that exists. The second
    // test turns away a CDC that was not created yet or was deleted.
    return layer::LiveDcs().count(dc) != 0 && dc->m_hDC == hDC ? dc : nullptr;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    if (m_hDC != nullptr) return FALSE;
    DcAccess::MakeMemory(*this, layer::ContentScaleOf(pDC));
    DcAccess::SetHandle(*this);
    return TRUE;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    DcState& state = *m_state;
    if (state.owned) {
        // The bitmap may belong to a CBitmap that lives on, so it is taken out before the DC that
        // draws on it goes.
        if (state.memory != nullptr) state.memory->SelectObject(wxNullBitmap);
        state.owned.reset();
    } else if (state.dc != nullptr) {
        // A borrowed DC (a window's paint) goes back without the clipping it was given.
        state.dc->DestroyClippingRegion();
    }
    *m_state = DcState();
    m_hDC = nullptr;
    return TRUE;
}

// The font is remembered even without a DC, and Reapply sets it once there is one. Only the
// pointer is kept, so the CFont must outlive its selection. Passing back the returned pointer
// restores the earlier state, also when it is null: that selects the normal font.
CFont* CDC::SelectObject(CFont* pFont) {
    CFont* previous = m_state->font;
    m_state->font = pFont;
    if (m_state->dc != nullptr) {
        GdiObject* object = pFont != nullptr ? FromGdiHandle(pFont->m_hObject) : nullptr;
        m_state->dc->SetFont(object != nullptr && object->kind == GdiKind::Font
                                 ? layer::FontOf(*object)
                                 : *wxNORMAL_FONT);
    }
    return previous;
}

// Works on a DC's own memory DC only. A null pBitmap brings back the 1 x 1 bitmap. The result is
// null for a refusal, but also when no CBitmap was selected before.
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    DcState& state = *m_state;
    if (state.memory == nullptr) return nullptr;
    GdiObject* object = pBitmap != nullptr ? FromGdiHandle(pBitmap->m_hObject) : nullptr;
    if (pBitmap != nullptr && (object == nullptr || object->kind != GdiKind::Bitmap)) return nullptr;
    CBitmap* previous = state.bitmap;
    state.bitmap = pBitmap;
    wxBitmap& selected = object != nullptr ? object->bitmap : state.ownBitmap;
    state.memory->SelectObject(selected);
    // The scale follows the bitmap, so that a DC made compatible with this one measures at the
    // same scale.
    state.scale = selected.GetScaleFactor();
    state.Reapply();
    return previous;
}

int CDC::SelectClipRgn(CRgn* pRgn) {
    DcState& state = *m_state;
    if (pRgn == nullptr) {
        state.hasClip = false;
    } else {
        GdiObject* object = FromGdiHandle(pRgn->m_hObject);
        if (object == nullptr || object->kind != GdiKind::Region) return 0;
        state.hasClip = true;
        // The rectangle is copied, so the region object may go right after the call.
        state.clip = ToWxRect(object->rect);
    }
    state.Reapply();
    // The values are those of Win32: 0 for an error, 1 for an empty region, 2 for a simple one.
    // Removing the clip also gives 2.
    return state.hasClip && state.clip.IsEmpty() ? 1 : 2;
}

COLORREF CDC::SetTextColor(COLORREF crColor) { return std::exchange(m_state->textColor, crColor); }

COLORREF CDC::SetBkColor(COLORREF crColor) { return std::exchange(m_state->bkColor, crColor); }

int CDC::SetBkMode(int nBkMode) {
    if (nBkMode != OPAQUE && nBkMode != TRANSPARENT) return 0;
    return std::exchange(m_state->bkMode, nBkMode);
}

int CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
    GdiObject* brush = pBrush != nullptr ? FromGdiHandle(pBrush->m_hObject) : nullptr;
    if (lpRect == nullptr || brush == nullptr || brush->kind != GdiKind::Brush) return 0;
    // A hollow brush paints nothing but still counts as success.
    if (!brush->hollow) Fill(*m_state, *lpRect, brush->color);
    return 1;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF crColor) {
    if (lpRect == nullptr) return;
    // The colour also stays behind as the background of later opaque text, even when the rectangle
    // is clipped away entirely.
    m_state->bkColor = crColor;
    Fill(*m_state, *lpRect, crColor);
}

// Draws a single line from the upper left corner of the rectangle; the format flags have no
// effect. A negative nCount means that the text ends at its zero byte. The result is the line
// height, also when the clip leaves nothing to draw.
int CDC::DrawText(const char* lpszString, int nCount, LPRECT lpRect, UINT) {
    DcState& state = *m_state;
    if (state.dc == nullptr || lpszString == nullptr || lpRect == nullptr) return 0;
    const std::size_t count = nCount < 0 ? std::strlen(lpszString) : static_cast<std::size_t>(nCount);
    wxString text = layer::TextFromBytes(lpszString, count);
    // One line: line breaks are not lines here.
    text.Replace("\r", " ");
    text.Replace("\n", " ");
    const int height = state.dc->GetCharHeight();

    wxRect area = ToWxRect(*lpRect);
    if (!Drawable(state, area)) return height;
    wxDC& dc = *state.dc;
    // `area` already contains the DC's own clip, so it can replace that clip for this one text.
    // The clip is put back after drawing.
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(area);
    dc.SetTextForeground(layer::ToWxColour(state.textColor));
    if (state.bkMode == OPAQUE) {
        dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        dc.SetTextBackground(layer::ToWxColour(state.bkColor));
    } else {
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }
    // The text starts at the corner of the given rectangle, not of the cut area. With a rectangle
    // from x = 0 and a clip from x = 50, the first 50 pixels are hidden and the rest does not
    // shift.
    dc.DrawText(text, lpRect->left, lpRect->top);
    dc.DestroyClippingRegion();
    if (state.hasClip) dc.SetClippingRegion(state.clip);
    return height;
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc,
                 DWORD dwRop) {
    if (m_state->dc == nullptr || pSrcDC == nullptr || pSrcDC->m_state->dc == nullptr ||
        dwRop != SRCCOPY || nWidth <= 0 || nHeight <= 0) {
        return FALSE;
    }
    return m_state->dc->Blit(x, y, nWidth, nHeight, pSrcDC->m_state->dc, xSrc, ySrc, wxCOPY)
               ? TRUE
               : FALSE;
}

// Measures each character alone and writes nLastChar - nFirstChar + 1 widths, the first at index
// 0: for 32 to 126, the buffer must hold 95. Only the low byte of each code is used.
BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, int* lpBuffer) const {
    if (m_state->dc == nullptr || lpBuffer == nullptr || nLastChar < nFirstChar) return FALSE;
    for (UINT c = nFirstChar; c <= nLastChar; ++c) {
        const char byte = static_cast<char>(c & 0xFF);
        lpBuffer[c - nFirstChar] = m_state->dc->GetTextExtent(layer::TextFromBytes(&byte, 1)).x;
    }
    return TRUE;
}

SIZE CDC::GetTextExtent(const char* lpszString, int nCount) const {
    SIZE size{0, 0};
    GetTextExtentPoint32(lpszString, nCount, &size);
    return size;
}

BOOL CDC::GetTextExtentPoint32(const char* lpszString, int nCount, SIZE* lpSize) const {
    if (m_state->dc == nullptr || lpszString == nullptr || lpSize == nullptr) return FALSE;
    const std::size_t count = nCount < 0 ? std::strlen(lpszString) : static_cast<std::size_t>(nCount);
    wxCoord width = 0;
    wxCoord height = 0;
    m_state->dc->GetTextExtent(layer::TextFromBytes(lpszString, count), &width, &height);
    // An empty text has no extent of its own, yet callers get the height of a line.
    if (count == 0) height = m_state->dc->GetCharHeight();
    *lpSize = SIZE{width, height};
    return TRUE;
}

int CDC::GetDeviceCaps(int nIndex) const {
    if (m_state->dc == nullptr) return 0;
    switch (nIndex) {
        // One logical resolution for every DC, the one fonts are made with (LogicalPixelsPerInch),
        // whatever the DC's own scale: so points and pixels convert the same way everywhere.
        case LOGPIXELSX:
        case LOGPIXELSY: return layer::LogicalPixelsPerInch();
        default: return 0;
    }
}

// Within the window's paint this draws on the paint's own DC. Outside of one it falls back to a 1
// x 1 memory DC, so the same code can still run and measure, but nothing reaches the screen.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr) {
    wxWindow* window = layer::ToWindow(m_hWnd);
    wxDC* target = window != nullptr ? layer::PaintTargetOf(window) : nullptr;
    if (target != nullptr) {
        DcAccess::Borrow(*this, target);
    } else {
        DcAccess::MakeMemory(*this, layer::ContentScaleOf(m_hWnd));
    }
    DcAccess::SetHandle(*this);
}

CPaintDC::~CPaintDC() { DeleteDC(); }

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->m_hWnd : nullptr) {
    // Measuring happens on a memory DC: drawing into a window outside its paint is not possible
    // on this desktop, and the paint measures on memory DCs too, so both agree: at the window's
    // content scale, as its paint draws.
    DcAccess::MakeMemory(*this, layer::ContentScaleOf(m_hWnd));
    DcAccess::SetHandle(*this);
}

CClientDC::~CClientDC() { DeleteDC(); }

BOOL PrintWindow(HWND hWnd, HDC hdcBlt, UINT) {
    layer::CustomWindow* window = layer::ToCustomWindow(hWnd);
    CDC* dc = CDC::FromHandle(hdcBlt);
    if (window == nullptr || dc == nullptr) return FALSE;
    DcState& state = DcAccess::State(*dc);
    if (state.dc == nullptr) return FALSE;
    // The paint starts without the caller's clip and leaves its own settings on the DC; Reapply
    // afterwards restores the caller's font and clip.
    state.dc->DestroyClippingRegion();
    // Comes before the paint, so that the window's object has had its WM_SIZE and lays itself out
    // for the size that is painted.
    window->ReportClientSize();
    window->PaintInto(*state.dc);
    state.Reapply();
    return TRUE;
}
