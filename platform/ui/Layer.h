// Inside the window layer: how windows, objects and handles meet the toolkit. Only the layer's
// own sources and its tests include this header.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>
#include <wx/string.h>
#include <wx/window.h>

#include "Dialog.h"
#include "FileDialog.h"
#include "Menu.h"
#include "Wnd.h"

struct DialogTemplate;

namespace layer {

struct DialogLayout;

enum class WindowKind { TopLevel, Static, Frame, Edit, PushButton, RadioButton, GroupBox, ListView, Custom };

// What the layer knows of one window besides the toolkit's own state.
struct WindowRecord {
    wxWindow* window = nullptr;
    CWnd* object = nullptr;         // the bound program object, or `wrapper`
    std::unique_ptr<CWnd> wrapper;  // the layer's own object of a control
    WindowKind kind = WindowKind::Custom;
    // The window class the program sees: "Edit", "Button", "Static", "Dialog", or a custom
    // class. A custom control that takes the place of a template's control keeps its class.
    std::string className;
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;  // the window text as set (a static keeps it without wrapping)

    // Top-level windows
    std::unique_ptr<CMenu> systemMenu;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::vector<wxWindow*> controls;  // the dialog's controls in template order
    UINT defaultId = 0;
    std::shared_ptr<DialogLayout> layout;  // a resizable dialog's (DialogLayout.h)

    // Buttons
    HICON image = nullptr;
};

HWND ToHandle(const wxWindow* window);
// The window behind a handle, or nullptr when it names no live window of the layer.
wxWindow* ToWindow(HWND hWnd);
WindowRecord* FindRecord(HWND hWnd);
WindowRecord* FindRecord(const wxWindow* window);
// The record of the window or of its nearest ancestor that has one.
WindowRecord* FindRecordOrAncestor(const wxWindow* window);

// Registers a window the layer created. A control gets the layer's own object until the
// program binds one.
WindowRecord& RegisterWindow(wxWindow* window, WindowKind kind, int id, DWORD style,
                             DWORD exStyle, const std::string& text);
// Forgets the window and every window below it, children first: each object loses its handle
// and gets PostNcDestroy. Called when a window is destroyed, whoever destroys it.
void ForgetWindowTree(wxWindow* window);

wxString ToWx(const std::string& text);
std::string FromWx(const wxString& text);

// Sends a message that arose from a toolkit event. An exception that escapes a handler is
// shown in a message box instead of ending the program.
LRESULT DispatchFromToolkit(HWND hWnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

// Runs PreTranslateMessage for the message's window and then each of its parents up to the
// top-level window; true when one of them used the message. An exception that escapes one is
// shown in a message box, and the message counts as used.
bool PreTranslateThroughTree(MSG& msg);

// Icons
struct IconHandle {
    UINT id;
    std::vector<wxBitmap> images;  // largest first
};
const IconHandle* FromIconHandle(HICON hIcon);
// Frees the loaded icons while the toolkit still runs; every HICON is invalid afterwards.
void ReleaseIcons();
// The largest image of the icon that fits into `width` x `height`; the smallest one scaled
// down when none fits.
wxBitmap IconImageToFit(HICON hIcon, int width, int height);
// That image, with the icon's images two or more times its size for scaled screens (the 32 px
// image of a 16 px fit at GDK_SCALE=2).
wxBitmapBundle IconBundleToFit(HICON hIcon, int width, int height);
wxIconBundle IconBundleOf(HICON first, HICON second);

// Runs `hook` once, inside the modal loop of the next dialog that DoModal shows.
void SetNextModalDialogHook(std::function<void(CDialog&)> hook);
std::function<void(CDialog&)> TakeNextModalDialogHook();

// The toolkit's window of a template's list view (ListCtrl.cpp).
wxWindow* CreateListView(wxWindow* dialog, int id, const wxRect& rect, DWORD style);

// Dialogs
void BuildDialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate, wxWindow* parent);
// Puts a top-level window's client area at (x, y) on the screen with the given size. Without a
// sizing frame, the window is held at that size: the toolkit cannot change the size of a window
// that the desktop may not resize, so such windows are resizable ones whose smallest and largest
// size are the same.
// With one, the user can change it within ResizableClientLimits (DialogLayout.h).
void PlaceTopLevel(wxWindow* window, int x, int y, int width, int height, bool sizingFrame);
// Where a top-level window's client area begins on the screen. Before the window first shows,
// its frame is not known yet: the window's own position.
wxPoint TopLevelClientOrigin(const wxWindow* window);
// A point of a window's client area on the screen, also before its top-level window shows (the
// toolkit answers only for shown windows).
wxPoint ClientPointOnScreen(const wxWindow* window, const wxPoint& point);
// Shows a static's text: wrapped at its width, or on one line that may grow to the right.
void ApplyStaticText(WindowRecord& record);
// The dialog units of a window's font: the average character width and the character height.
wxSize DialogBaseUnits(const wxWindow* window);
// The pixels of a rectangle given in dialog units.
wxRect MapDialogRect(const wxSize& baseUnits, int x, int y, int cx, int cy);
// The dialog whose modal loop runs innermost, or nullptr.
CDialog* InnermostModalDialog();
void PushModalDialog(CDialog* dialog);
void PopModalDialog(CDialog* dialog);

// The system menu
void ShowSystemMenu(CWnd* window, POINT screenPoint);

// Keys
UINT VirtualKeyFromWx(int keyCode);
int WxKeyFromVirtualKey(UINT virtualKey);
// Notes Shift, Ctrl and Alt as a key or mouse event of the program's input carries them (a
// modifier's own press counts as down, its release as up), so that GetKeyState answers for the
// input being handled, not for the keyboard as it is by then. Other events are ignored.
void NoteInputModifiers(const wxEvent& event);

// Key and mouse events as messages, in one place for the windows of the program's own classes and
// for PreTranslateMessage. A key event (wxEVT_CHAR, a press: wxEVT_KEY_DOWN or wxEVT_CHAR_HOOK, a
// release: wxEVT_KEY_UP) gives WM_CHAR, WM_KEYDOWN or WM_KEYUP (WM_SYS... while Alt without Ctrl
// is down), wParam the character or the virtual key, lParam a repeat count of 1, the Alt bit and
// for a release the transition bits.
void TranslateKey(const wxKeyEvent& event, MSG& msg);
// The message of a mouse event, 0 for other events. A double-click is WM_xBUTTONDBLCLK, or a
// second WM_xBUTTONDOWN for windows that take no double-clicks.
UINT MouseMessageOf(wxEventType type, bool doubleClicks = true);
// The buttons and keys held during a mouse event, as the MK_ flags of wParam.
WPARAM MouseFlags(const wxMouseEvent& event);
// The wParam of WM_MOUSEWHEEL: the flags, and the rotation in the high word (120 a notch).
WPARAM MouseWheelParam(const wxMouseEvent& event);
// A point as the lParam of a mouse message.
LPARAM PointParam(const wxPoint& point);

// The window that a message box or a file chooser belongs to: the innermost running dialog.
wxWindow* ModalOwner();

// The toolkit styles that the real message boxes and file choosers use.
long MessageBoxStyle(UINT type);
long FileDialogStyle(const FileDialogRequest& request);

// Installs the real sinks of message boxes, the wait cursor, file choosers and popup menus.
void InstallRealSinks();
void RemoveRealSinks();

}  // namespace layer
