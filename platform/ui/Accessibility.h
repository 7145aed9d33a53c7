// What a screen reader reads of a window: its role, its name and its description. The toolkit's
// own controls (an edit, a button with a text) have them already; a window of the program's own
// classes, and a button that shows only an icon, get them here, as Windows' dynamic annotation
// (IAccPropServices::SetHwndPropStr) gives them to a window without an accessible object of its
// own. They go to the toolkit's accessible object of the window that takes the focus, which
// screen readers (Orca, through AT-SPI) read.
#pragma once

#include <string>

#include "UiTypes.h"

// Roles, as MSAA numbers them.
constexpr DWORD ROLE_SYSTEM_TEXT = 0x2A;
constexpr DWORD ROLE_SYSTEM_PUSHBUTTON = 0x2B;

// Each returns FALSE for a handle that names no window, or a role the layer does not know. The
// texts are the program's (in its locale, or UTF-8). A new description is told to screen
// readers, which read it out while the window has the focus; so a window whose description
// follows its state (the caret of a view) is heard as it changes.
BOOL SetAccessibleRole(HWND hWnd, DWORD role);
BOOL SetAccessibleName(HWND hWnd, const char* name);
BOOL SetAccessibleDescription(HWND hWnd, const char* description);

// What a screen reader finds now, the toolkit's own values where none was set: the role in the
// accessibility toolkit's words ("text", "push button"), the name and the description (UTF-8).
struct AccessibleInfo {
    std::string role;
    std::string name;
    std::string description;
};
AccessibleInfo GetAccessibleInfo(HWND hWnd);
