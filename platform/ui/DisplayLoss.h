// What the program does when its connection to the display breaks (the X server ends, the
// session is gone): the toolkit then ends the program at once, from inside whatever call saw
// the break. Work that must not stop halfway registers an action that runs first.
#pragma once

#include <functional>

// Runs `beforeExit` when the display connection breaks, before the program ends, for as long as
// the scope lives. `beforeExit` runs on the thread that saw the break (the window thread) and
// may block until the work has reached a safe state. Scopes do not nest.
class DisplayLossScope {
public:
    explicit DisplayLossScope(std::function<void()> beforeExit);
    DisplayLossScope(const DisplayLossScope&) = delete;
    DisplayLossScope& operator=(const DisplayLossScope&) = delete;
    ~DisplayLossScope();
};
