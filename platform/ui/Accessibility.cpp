// Accessible roles, names and descriptions on the toolkit's accessible objects (ATK): those of
// the widget that takes the focus (GetConnectWidget), not of the window's outer widget, since a
// screen reader follows the focus.
#include "Accessibility.h"

#include <gtk/gtk.h>
#include <wx/window.h>

#include "Layer.h"
#include "LayerGdi.h"

namespace {

AtkObject* AccessibleOf(HWND hWnd) {
    wxWindow* window = layer::ToWindow(hWnd);
    if (window == nullptr) return nullptr;
    GtkWidget* widget = window->GetConnectWidget();
    return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

std::string Utf8(const char* text) {
    if (text == nullptr) return std::string();
    const wxString wide = layer::TextFromBytes(text, std::char_traits<char>::length(text));
    return wide.utf8_string();
}

}  // namespace

BOOL SetAccessibleRole(HWND hWnd, DWORD role) {
    AtkObject* accessible = AccessibleOf(hWnd);
    if (accessible == nullptr) return FALSE;
    switch (role) {
        case ROLE_SYSTEM_TEXT: atk_object_set_role(accessible, ATK_ROLE_TEXT); return TRUE;
        case ROLE_SYSTEM_PUSHBUTTON: atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON); return TRUE;
        default: return FALSE;
    }
}

BOOL SetAccessibleName(HWND hWnd, const char* name) {
    AtkObject* accessible = AccessibleOf(hWnd);
    if (accessible == nullptr) return FALSE;
    atk_object_set_name(accessible, Utf8(name).c_str());
    return TRUE;
}

BOOL SetAccessibleDescription(HWND hWnd, const char* description) {
    AtkObject* accessible = AccessibleOf(hWnd);
    if (accessible == nullptr) return FALSE;
    // ATK tells the change to the accessibility bus (object:property-change:accessible-description).
    atk_object_set_description(accessible, Utf8(description).c_str());
    return TRUE;
}

AccessibleInfo GetAccessibleInfo(HWND hWnd) {
    AccessibleInfo info;
    AtkObject* accessible = AccessibleOf(hWnd);
    if (accessible == nullptr) return info;
    const char* role = atk_role_get_name(atk_object_get_role(accessible));
    const char* name = atk_object_get_name(accessible);
    const char* description = atk_object_get_description(accessible);
    info.role = role != nullptr ? role : "";
    info.name = name != nullptr ? name : "";
    info.description = description != nullptr ? description : "";
    return info;
}
