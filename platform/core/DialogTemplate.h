// Dialog templates: a dialog's caption, size, styles and its controls in template order, which is
// also their tab order. Positions and sizes are in dialog units (a quarter of the dialog font's
// average character width, an eighth of its height).
#pragma once

#include <cstddef>
#include <cstdint>

#include "WindowStyles.h"

// The kind of window a template item creates; the button and static styles refine it. Custom:
// a window of the program's own registered class, named by the item's className. ListView: a
// list of rows in columns (LVS_REPORT | LVS_OWNERDATA, CListCtrl).
enum class ControlClass { Button, Edit, Static, Custom, ListView };

// The id of controls that nobody addresses.
constexpr int IDC_STATIC = -1;

struct DialogItemTemplate {
    ControlClass controlClass;
    int id;
    const char* text;
    short x, y, cx, cy;
    std::uint32_t style;
    const char* className = nullptr;  // ControlClass::Custom only
};

// How a resizable dialog (WS_THICKFRAME) lays out its controls when it is larger than its
// template: for each control, which of the dialog's edges its own edges follow, as wxWidgets'
// sizers (wxEXPAND, a proportion, wxALIGN_RIGHT) and Qt's layouts (stretch factors, alignment)
// state it. An edge that follows the dialog's right (bottom) edge keeps its distance from it; the
// others keep their distance from the left (top) edge, where the template puts them. A control
// that no entry names keeps its place and size. A dialog opened lower than its template (the
// screen's work area is lower) lays out as if it had grown by a negative height.
enum DialogEdges : std::uint8_t {
    kKeepsPlace = 0,
    kLeftFollowsRight = 1,
    kRightFollowsRight = 2,
    kTopFollowsBottom = 4,
    kBottomFollowsBottom = 8,
    // The usual cases: wider (the right edge follows), moved right (both follow), taller, lower.
    kGrowsWide = kRightFollowsRight,
    kMovesRight = kLeftFollowsRight | kRightFollowsRight,
    kGrowsTall = kBottomFollowsBottom,
    kMovesDown = kTopFollowsBottom | kBottomFollowsBottom,
};

struct DialogItemLayout {
    int id;  // the control's id, never IDC_STATIC
    std::uint8_t edges;  // DialogEdges
};

struct DialogTemplate {
    unsigned id;
    const char* caption;
    short cx, cy;  // size of the client area
    std::uint32_t style;
    std::uint32_t exStyle;
    const char* fontFace;
    short pointSize;
    const DialogItemTemplate* items;
    std::size_t itemCount;
    // A resizable dialog's layout; without one, its controls keep their places.
    const DialogItemLayout* layout = nullptr;
    std::size_t layoutCount = 0;
};
