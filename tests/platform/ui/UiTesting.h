// Driving the program's windows from tests: a script runs inside a dialog's modal loop, the
// toolkit gets time to process events, and keys and clicks travel as real input through the
// display server, so they take the same path as a person's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Dialog.h"

namespace UiTesting {

// Runs `script` inside the modal loop of `dialog`, once the dialog is shown and has the focus,
// and returns what DoModal returns. A dialog that the script leaves running, or that still runs
// after `timeoutSeconds`, is ended with IDABORT.
INT_PTR RunModal(CDialog& dialog, const std::function<void(CDialog&)>& script,
                 int timeoutSeconds = 60);

// Runs `script` in the same way inside the next dialog that anything shows with DoModal.
void OnNextModalDialog(const std::function<void(CDialog&)>& script, int timeoutSeconds = 60);

// Processes events until `done` holds; returns done(). `timeoutMs` only keeps a test that waits
// for something that never comes from hanging.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Processes events until the toolkit is idle: the display server has handled everything sent to
// it and delivered what that caused, and neither the display server nor the toolkit's own queue,
// timers or idle work has given it anything to do for a short quiet spell. Two seconds of
// ceaseless work end the wait too.
void Pump();
// Waits until a click now is no longer taken as the second click of a double-click with the
// last click that Click, ClickAt or the hex view's mouse helpers made.
void WaitOutDoubleClick();
// Notes a click, for WaitOutDoubleClick.
void NoteClick();

// A key press and release (virtual key code) with the given modifiers held.
void PressKey(UINT virtualKey, bool alt = false, bool shift = false, bool control = false);
// Types text as key presses.
void TypeText(const std::string& text);
// A click of the left (or right) mouse button in the middle of the window, or at a point of
// its client area.
void Click(CWnd* window, bool right = false);
void ClickAt(CWnd* window, POINT client, bool right = false);
// What the desktop sends when the user clicks the close box of a top-level window.
void ClickCloseBox(CWnd* window);

// Drops files on the window at a point of its client area, handing them to the window's drop
// target as the desktop's drag and drop does once the user lets go. False when the window
// takes no drop there.
bool DropFiles(CWnd* window, POINT client, const std::vector<std::string>& files);

// The hint that the window shows while the mouse rests on it; empty when it has none.
std::string HintOf(CWnd* window);
// The window's rectangle in the client coordinates of its top-level window.
RECT RectInDialog(CWnd* window);
// Whether the dialog's modal loop is running.
bool IsRunning(CDialog& dialog);

// The text of the dialog's control `id`.
std::string TextOf(CDialog& dialog, int id);
// Whether the dialog's check box or radio button `id` is checked.
bool IsChecked(CDialog& dialog, int id);

// The client sizes that a top-level window asks the window manager to keep it within (its
// WM_NORMAL_HINTS), in the toolkit's pixels; -1 where it sets no largest size.
struct SizeLimits {
    int minWidth = 0;
    int minHeight = 0;
    int maxWidth = -1;
    int maxHeight = -1;
};
SizeLimits SizeLimitsOf(CWnd* topLevel);
// Resizes a top-level window's client area from outside the program, as a window manager does
// while the user drags the window's frame: within the limits the window asks for (SizeLimitsOf),
// which a window manager keeps. Returns once the toolkit has the new size; false when it did not
// come.
bool ResizeAsTheUser(CWnd* topLevel, int width, int height);
// What the display shows of a window's client area, in device pixels (twice its logical size
// each way at GDK_SCALE=2), read back from the display server.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // row by row from the top
    COLORREF At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
ScreenPicture PictureOnScreen(CWnd* window);

// Changes the desktop's theme while the program runs, as a settings daemon does when the user
// picks another one (gtk-theme-name: "Adwaita", "Adwaita-dark"), and lets the toolkit take it in.
void SetThemeName(const char* name);

}  // namespace UiTesting
