// kelto-cli's listings on standard output (--scan, --entropy): lines printed as they come, the
// progress line cleared before each.
#pragma once

#include <string>

#include "ProgressLine.h"
#include "Win32Types.h"

// A reader that has closed standard output (| head) ends kelto-cli by SIGPIPE, silently, as cat
// does: the command has nothing more to do.
class Listing {
public:
    explicit Listing(ProgressLine& progress) : m_progress(progress) {}

    // Prints `line` (ending in a newline).
    void Print(const std::string& line);

    // Sends what was printed on its way.
    void Flush();

    LONGLONG Lines() const { return m_lines; }

private:
    void EndIfClosed();

    ProgressLine& m_progress;
    LONGLONG m_lines = 0;
};
