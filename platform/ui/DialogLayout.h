// Inside the window layer: resizable dialogs (WS_THICKFRAME). Such a dialog may grow beyond its
// template but never get smaller than it, except where the screen's work area is lower (or
// narrower) than the template: then it opens as large as the work area, which becomes its
// smallest size. Its controls follow the dialog's edges as the layout beside its template says
// (DialogItemLayout in DialogTemplate.h); the layer applies that layout whenever the dialog's
// size changes, in ApplyDialogLayout, the only place that moves them.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>

class wxWindow;
struct DialogTemplate;

namespace layer {

struct DialogLayout {
    wxSize templateClient;  // the template's client size in pixels
    wxSize smallestClient;  // the smallest client size that the user can give the dialog
    struct Entry {
        int id;
        std::uint8_t edges;  // DialogEdges
        wxRect templateRect;  // where the template puts the control, in pixels
    };
    std::vector<Entry> entries;
};

// The layout of a resizable dialog in pixels, for the dialog units `baseUnits`, where the
// screen's work area leaves room for a client area of `room` (the work area less the window's
// frame).
DialogLayout MakeDialogLayout(const DialogTemplate& dialogTemplate, const wxSize& baseUnits,
                              const wxSize& room);

// The client size that the work area (the screen less the desktop's panels) leaves a top-level
// window: of the display that shows `placeOf` (the dialog's parent), or else of the first
// display; less the window's frame, as far as the toolkit knows it.
wxSize WorkAreaRoom(const wxWindow* window, const wxWindow* placeOf);

// A resizable dialog's smallest size anew from the work area and the frame that the toolkit
// knows now: the desktop tells the frame only once the dialog shows, so the dialog that opened
// as large as the work area would stand out of it by its frame. When the smallest size changes,
// a dialog that stands out of the work area is made as large as the work area leaves room for.
// Called at each change of size.
void FitDialogToWorkArea(wxWindow* dialog);

// Puts the dialog's controls where its layout says for its client size now; nothing for a
// dialog without a layout. A static whose width changed wraps its text anew.
void ApplyDialogLayout(wxWindow* dialog);

// The size hints of a resizable top-level window that the program gives a client size: in each
// direction where the size is below the window's smallest client size (the main dialog folded),
// the window is held at that size; elsewhere it can grow without limit from its smallest size.
// `min` and `max` are client sizes; -1 in `max` means no limit. The client size itself is cut
// to what the work area leaves room for: the program never puts the dialog partly off the screen.
void ResizableClientLimits(const wxWindow* window, wxSize& client, wxSize& min, wxSize& max);

}  // namespace layer
