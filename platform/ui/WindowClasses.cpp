// Window classes of the program's module: registration, lookup, CreateWindowEx, the default
// window procedure and the standard cursors.
#include <map>
#include <string>

#include "CustomWindow.h"

namespace layer {
namespace {

// Keeps the program's window classes in a map by name, so that a window can later be created by
// naming one. AfxRegisterClass copies the caller's description into the map, and FindWindowClass
// and GetClassInfo read it back. CreateWindowEx packs its arguments into a CREATESTRUCT and leaves
// the rest to CreateCustomWindow. Handles of cursors and of the module are addresses of objects
// here, which CursorOf compares to find the toolkit's cursor.
struct RegisteredClass {
    std::string name;
    WNDCLASS info;
};

std::map<std::string, RegisteredClass>& Classes() {
    static std::map<std::string, RegisteredClass> classes;
    return classes;
}

struct StandardCursor {
    UINT id;
    wxStockCursor cursor;
};

// The cursor handles are the addresses of these entries.
const StandardCursor kCursors[] = {{IDC_ARROW, wxCURSOR_ARROW}, {IDC_IBEAM, wxCURSOR_IBEAM}};

int g_module;  // the program's module: its address is the instance handle

}  // namespace

// The pointer leads into the map itself. Entries of a std::map stay where they are, so it remains
// good while further classes are registered.
const WNDCLASS* FindWindowClass(const char* name) {
    if (name == nullptr) return nullptr;
    auto found = Classes().find(name);
    return found != Classes().end() ? &found->second.info : nullptr;
}

// Compares addresses without reading through the handle, so a null or foreign handle simply gives
// the arrow.
wxStockCursor CursorOf(HCURSOR cursor) {
    for (const StandardCursor& entry : kCursors) {
        if (reinterpret_cast<HCURSOR>(const_cast<StandardCursor*>(&entry)) == cursor) return entry.cursor;
    }
    return wxCURSOR_ARROW;
}

}  // namespace layer

HINSTANCE AfxGetInstanceHandle() { return reinterpret_cast<HINSTANCE>(&layer::g_module); }

BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
    if (lpWndClass == nullptr || lpWndClass->lpszClassName == nullptr ||
        *lpWndClass->lpszClassName == '\0' || lpWndClass->lpfnWndProc == nullptr) {
        return FALSE;
    }
    const std::string name = lpWndClass->lpszClassName;
    auto& classes = layer::Classes();
    if (classes.count(name) != 0) return TRUE;
    layer::RegisteredClass& entry = classes[name];
    entry.name = name;
    entry.info = *lpWndClass;
    // The caller's string may go after the call, so the stored class points to the entry's own
    // copy of the name. The menu name is dropped instead of keeping a pointer into the caller's
    // memory.
    entry.info.lpszClassName = entry.name.c_str();
    entry.info.lpszMenuName = nullptr;
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, const char* lpszClass, WNDCLASS* lpWndClass) {
    const WNDCLASS* info = layer::FindWindowClass(lpszClass);
    if (info == nullptr) return FALSE;
    // With a null lpWndClass the call only tells whether the class exists.
    if (lpWndClass != nullptr) *lpWndClass = *info;
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, UINT nIDCursor) {
    for (const layer::StandardCursor& entry : layer::kCursors) {
        if (entry.id == nIDCursor) {
            return reinterpret_cast<HCURSOR>(const_cast<layer::StandardCursor*>(&entry));
        }
    }
    return nullptr;
}

void AfxThrowResourceException() { throw CResourceException(); }

HWND CreateWindowEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName,
                    DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent,
                    UINT_PTR nID, HINSTANCE hInstance, void* lpParam) {
    CREATESTRUCT create{};
    create.lpCreateParams = lpParam;
    create.hInstance = hInstance;
    create.hMenu = nID;
    create.hwndParent = hWndParent;
    create.x = x;
    create.y = y;
    create.cx = nWidth;
    create.cy = nHeight;
    create.style = static_cast<LONG>(dwStyle);
    create.lpszName = lpszWindowName;
    create.lpszClass = lpszClassName;
    create.dwExStyle = dwExStyle;
    // No object is passed along here, unlike in CWnd::Create.
    return layer::CreateCustomWindow(create, nullptr);
}

LRESULT DefWindowProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_NCCREATE ? TRUE : 0;
}
