// Resizable dialogs: their smallest size, their size hints and the layout of their controls
// (DialogLayout.h).
#include "DialogLayout.h"

#include <algorithm>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include "DialogTemplate.h"
#include "Layer.h"

namespace layer {

namespace {

wxSize SmallestClient(const DialogLayout& layout, const wxSize& room) {
    return wxSize(std::max(1, std::min(layout.templateClient.x, room.x)),
                  std::max(1, std::min(layout.templateClient.y, room.y)));
}

}  // namespace

DialogLayout MakeDialogLayout(const DialogTemplate& dialogTemplate, const wxSize& baseUnits,
                              const wxSize& room) {
    DialogLayout layout;
    layout.templateClient =
        MapDialogRect(baseUnits, 0, 0, dialogTemplate.cx, dialogTemplate.cy).GetSize();
    layout.smallestClient = SmallestClient(layout, room);
    for (std::size_t i = 0; i < dialogTemplate.layoutCount; ++i) {
        const DialogItemLayout& rule = dialogTemplate.layout[i];
        for (std::size_t j = 0; j < dialogTemplate.itemCount; ++j) {
            const DialogItemTemplate& item = dialogTemplate.items[j];
            if (item.id != rule.id) continue;
            layout.entries.push_back(
                {rule.id, rule.edges, MapDialogRect(baseUnits, item.x, item.y, item.cx, item.cy)});
            break;
        }
    }
    return layout;
}

wxSize WorkAreaRoom(const wxWindow* window, const wxWindow* placeOf) {
    int index = placeOf != nullptr ? wxDisplay::GetFromWindow(placeOf) : wxNOT_FOUND;
    if (index == wxNOT_FOUND) index = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    const wxSize client = window->GetClientSize();
    const wxSize frame = window->ClientToWindowSize(client) - client;
    return area.GetSize() - frame;
}

void ApplyDialogLayout(wxWindow* dialog) {
    WindowRecord* record = FindRecord(dialog);
    if (record == nullptr || !record->layout) return;
    const DialogLayout& layout = *record->layout;
    // Never smaller than the smallest size: a dialog that the program made lower (folded) keeps
    // its controls where they stand at its smallest height.
    const wxSize client = dialog->GetClientSize();
    const int dx = std::max(client.x, layout.smallestClient.x) - layout.templateClient.x;
    const int dy = std::max(client.y, layout.smallestClient.y) - layout.templateClient.y;
    bool moved = false;
    for (const DialogLayout::Entry& entry : layout.entries) {
        wxWindow* control = nullptr;
        WindowRecord* controlRecord = nullptr;
        for (wxWindow* candidate : record->controls) {
            controlRecord = FindRecord(candidate);
            if (controlRecord != nullptr && controlRecord->id == entry.id) {
                control = candidate;
                break;
            }
        }
        if (control == nullptr) continue;
        const wxRect& from = entry.templateRect;
        int left = from.GetLeft(), top = from.GetTop();
        int right = from.GetLeft() + from.GetWidth(), bottom = from.GetTop() + from.GetHeight();
        if (entry.edges & kLeftFollowsRight) left += dx;
        if (entry.edges & kRightFollowsRight) right += dx;
        if (entry.edges & kTopFollowsBottom) top += dy;
        if (entry.edges & kBottomFollowsBottom) bottom += dy;
        const wxRect to(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
        // A static's text is laid out anew in its rectangle: a one-line static stands wider
        // than its rectangle when its text is wider, a longer one wraps at its width.
        const bool isStatic = dynamic_cast<wxStaticText*>(control) != nullptr;
        if (!isStatic && control->GetRect() == to) continue;
        control->SetSize(to);
        if (isStatic) ApplyStaticText(*controlRecord);
        moved = true;
    }
    if (moved) dialog->Refresh();
}

void FitDialogToWorkArea(wxWindow* dialog) {
    WindowRecord* record = FindRecord(dialog);
    if (record == nullptr || !record->layout) return;
    const wxSize room = WorkAreaRoom(dialog, dialog);
    const wxSize smallest = SmallestClient(*record->layout, room);
    // Only a change of the room counts: the user may still drag the dialog larger than the
    // screen where the window manager lets them.
    if (smallest == record->layout->smallestClient) return;
    record->layout->smallestClient = smallest;
    const wxSize client = dialog->GetClientSize();
    const wxPoint origin = TopLevelClientOrigin(dialog);
    PlaceTopLevel(dialog, origin.x, origin.y, client.x, client.y, true);
}

void ResizableClientLimits(const wxWindow* window, wxSize& client, wxSize& min, wxSize& max) {
    const WindowRecord* record = FindRecord(window);
    if (record == nullptr || !record->layout) {
        min = wxSize(1, 1);
        max = wxSize(-1, -1);
        return;
    }
    const wxSize room = WorkAreaRoom(window, window);
    client.x = std::max(1, std::min(client.x, room.x));
    client.y = std::max(1, std::min(client.y, room.y));
    const wxSize smallest = record->layout->smallestClient;
    min.x = std::min(client.x, smallest.x);
    min.y = std::min(client.y, smallest.y);
    max.x = client.x < smallest.x ? client.x : -1;
    max.y = client.y < smallest.y ? client.y : -1;
}

}  // namespace layer
