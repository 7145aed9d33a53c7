// Dialog templates: a dialog's caption, size, styles and its controls in template order, which is
// also their tab order. Positions and sizes are in dialog units (a quarter of the dialog font's
// average character width, an eighth of its height).
#pragma once

#include <cstddef>
#include <cstdint>

#include "WindowStyles.h"

// The kind of window a template item creates; the button and static styles refine it. Custom:
// a window of the program's own registered class, named by the item's className.
enum class ControlClass { Button, Edit, Static, Custom };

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
};
