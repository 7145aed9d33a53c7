// The caret: one for the program, owned by one window, drawn by the layer as an inverted block
// over the window's paint and blinking there. (The toolkit's own caret draws outside of paints,
// which this desktop does not show.)
#include <wx/dc.h>
#include <wx/graphics.h>

#include "CustomWindow.h"

namespace layer {
namespace {

// State of the one caret. It is painted only while it has an owner, hideCount is 0 and blinkOn is
// true. The position lives apart in LastCaretPosition, so resetting this struct to its defaults
// leaves the last position readable.
struct Caret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    int hideCount = 0;  // shown while 0
    bool blinkOn = true;
};

Caret& TheCaret() {
    static Caret caret;
    return caret;
}

POINT& LastCaretPosition() {
    static POINT position{0, 0};
    return position;
}

// Length of half a blink: each tick flips blinkOn, so at 530 a full on and off cycle takes 1060
// ms. The value holds for later carets too.
UINT& BlinkTime() {
    static UINT milliseconds = 530;
    return milliseconds;
}

bool IsShown(const Caret& caret) { return caret.owner != nullptr && caret.hideCount == 0; }

// Repaints the part of the owner that the caret covers, so that it appears or goes.
void RefreshCaret() {
    const Caret& caret = TheCaret();
    CustomWindow* window = ToCustomWindow(caret.owner);
    if (window == nullptr || caret.width <= 0 || caret.height <= 0) return;
    const POINT& at = LastCaretPosition();
    // This only asks for a paint. DrawCaret runs later and reads the state of that moment, so
    // callers may refresh before or after they change the caret.
    window->RefreshRect(wxRect(at.x, at.y, caret.width, caret.height), false);
}

// A shown caret starts a new blink with its "on" half.
void RestartBlink() {
    Caret& caret = TheCaret();
    caret.blinkOn = true;
    if (CustomWindow* window = ToCustomWindow(caret.owner)) {
        if (IsShown(caret)) {
            window->StartCaretBlink(BlinkTime());
        } else {
            window->StopCaretBlink();
        }
    }
}

}  // namespace

void DrawCaret(CustomWindow& window, wxDC& dc) {
    const Caret& caret = TheCaret();
    if (caret.owner != window.Handle() || !IsShown(caret) || !caret.blinkOn) return;
    if (caret.width <= 0 || caret.height <= 0) return;
    const POINT& at = LastCaretPosition();
    // A clipping region still set on this dc would cut off part of the block.
    dc.DestroyClippingRegion();
    if (wxGraphicsContext* context = dc.GetGraphicsContext()) {
        // White taken away from every pixel: the colours under the caret inverted.
        const wxCompositionMode previous = context->GetCompositionMode();
        if (context->SetCompositionMode(wxCOMPOSITION_DIFF)) {
            context->SetPen(*wxTRANSPARENT_PEN);
            context->SetBrush(*wxWHITE_BRUSH);
            context->DrawRectangle(at.x, at.y, caret.width, caret.height);
            context->SetCompositionMode(previous);
            return;
        }
    }
    // Without a graphics context, or when it lacks the difference mode, the block is plain black.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(at.x, at.y, caret.width, caret.height);
}

void ToggleCaretBlink(CustomWindow& window) {
    Caret& caret = TheCaret();
    // A tick can find the caret hidden or owned by another window; the timer then stops itself.
    if (caret.owner != window.Handle() || !IsShown(caret)) {
        window.StopCaretBlink();
        return;
    }
    caret.blinkOn = !caret.blinkOn;
    RefreshCaret();
}

void ForgetCaretOf(const CustomWindow& window) {
    // The window's destructor calls this, so no repaint is requested, and the destructor stops the
    // timer itself.
    if (TheCaret().owner == window.Handle()) TheCaret() = Caret();
}

}  // namespace layer

using layer::TheCaret;

BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight) {
    if (layer::ToCustomWindow(hWnd) == nullptr || hBitmap != nullptr) return FALSE;
    // Done while the old owner is still recorded, so that its timer stops and its spot is
    // repainted. A refused call returns above and leaves the existing caret alone.
    DestroyCaret();
    layer::Caret& caret = TheCaret();
    caret.owner = hWnd;
    caret.width = nWidth;
    caret.height = nHeight;
    caret.hideCount = 1;
    caret.blinkOn = true;
    return TRUE;
}

BOOL DestroyCaret() {
    layer::Caret& caret = TheCaret();
    if (caret.owner == nullptr) return FALSE;
    // The owner and size are needed to find the area, so this comes before the reset. The paint
    // that follows finds no owner and leaves the caret out.
    if (layer::IsShown(caret)) layer::RefreshCaret();
    if (layer::CustomWindow* window = layer::ToCustomWindow(caret.owner)) window->StopCaretBlink();
    caret = layer::Caret();
    return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
    layer::Caret& caret = TheCaret();
    if (caret.owner == nullptr || (hWnd != nullptr && hWnd != caret.owner)) return FALSE;
    // Hides nest: after two HideCaret calls on a shown caret the count is 2, the first ShowCaret
    // makes it 1 and only the second shows the caret. Showing a shown caret changes nothing and
    // still succeeds.
    if (caret.hideCount > 0 && --caret.hideCount == 0) {
        layer::RestartBlink();
        layer::RefreshCaret();
    }
    return TRUE;
}

BOOL HideCaret(HWND hWnd) {
    layer::Caret& caret = TheCaret();
    if (caret.owner == nullptr || (hWnd != nullptr && hWnd != caret.owner)) return FALSE;
    if (caret.hideCount++ == 0) {
        layer::RefreshCaret();
        layer::RestartBlink();
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (TheCaret().owner == nullptr) return FALSE;
    const bool shown = layer::IsShown(TheCaret());
    // Repaints the old place before the position changes; the second refresh below covers the new
    // one.
    if (shown) layer::RefreshCaret();
    layer::LastCaretPosition() = POINT{x, y};
    if (shown) {
        layer::RestartBlink();
        layer::RefreshCaret();
    }
    return TRUE;
}

BOOL GetCaretPos(LPPOINT lpPoint) {
    if (lpPoint == nullptr) return FALSE;
    *lpPoint = layer::LastCaretPosition();
    return TRUE;
}

UINT GetCaretBlinkTime() { return layer::BlinkTime(); }

BOOL SetCaretBlinkTime(UINT nMilliseconds) {
    layer::BlinkTime() = nMilliseconds;
    // A running blink takes the new time at once. With 0 the timer stops after blinkOn was set, so
    // a shown caret stays visible.
    layer::RestartBlink();
    return TRUE;
}
