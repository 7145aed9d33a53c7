// A step run every 20 ms in whatever event loop runs (a modal progress window's included), for
// tests that act while a command of the dialog waits in a loop of its own.
#pragma once

#include <wx/timer.h>

#include <functional>
#include <utility>

// Runs `step` until it returns true.
class Watcher {
public:
    explicit Watcher(std::function<bool()> step) : m_step(std::move(step)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_step()) m_timer.Stop();
        });
        m_timer.Start(20);
    }

private:
    std::function<bool()> m_step;
    wxTimer m_timer;
};
