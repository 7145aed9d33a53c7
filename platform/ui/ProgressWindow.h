// A small modal progress window for long work that runs on another thread: a line that says
// what the work does, a bar, the bytes done of the total, the time left, a note once Cancel was
// pressed, and the Cancel button. While it shows, the program's other windows are disabled but
// keep repainting.
#pragma once

#include <string>

#include "Wnd.h"

// What the window shows; read from the work ten times a second.
struct ProgressWindowText {
    std::string phase;      // what the work does now
    std::string bytes;      // the bytes done of the total
    std::string timeLeft;   // empty while it is not known yet
    std::string note;       // after a stop was asked for: what it turns into
    int percent = 0;        // 0 to 100, for the bar
    bool finished = false;  // the work has ended: the window closes
};

class IProgressWindowSource {
public:
    virtual ~IProgressWindowSource() = default;
    // Called on the window's thread; must not block.
    virtual ProgressWindowText Poll() = 0;
    // The Cancel button, Esc or the close box. The window stays until Poll() says finished.
    virtual void Cancel() = 0;
};

// Shows the window with `title` (the program's name), modal over `parent` (or the innermost dialog), until Poll()
// says finished, then returns. Returns at once when the work has finished already.
void RunProgressWindow(CWnd* parent, const std::string& title, IProgressWindowSource& source);

// For tests: how many progress windows were shown since the program started; the texts of the
// one showing now (false when none shows); and a press of its Cancel button.
int ProgressWindowsShown();
bool ShowingProgressWindow(ProgressWindowText& text);
void PressProgressWindowCancel();
