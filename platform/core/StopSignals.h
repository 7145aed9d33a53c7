// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP, SIGQUIT), caught while work
// that must not be cut off in the middle runs: the work sees the request between two of its
// pieces, ends in a safe state, and the signal is then raised again with its default action, so
// that the caller sees the program end by it (as shells expect).
#pragma once

class StopSignalScope {
public:
    // Catches the four stop signals until the scope ends (previous handlers come back then). A signal that
    // was ignored when the scope began stays ignored (nohup). Every further signal while the
    // work winds down, a second Ctrl+C included, is only recorded.
    StopSignalScope();
    StopSignalScope(const StopSignalScope&) = delete;
    StopSignalScope& operator=(const StopSignalScope&) = delete;
    ~StopSignalScope();

    // The first signal caught since the scope began, or 0. Safe to ask from any thread.
    static int Caught();

    // When a signal was caught: puts its default action back and raises it again, so the program
    // ends by it. Returns only when none was caught.
    void RaiseCaught();

private:
    static constexpr int kSignalCount = 4;
    bool m_installed[kSignalCount] = {};
};

// Ignores SIGPIPE and SIGXFSZ for the whole program, so that a closed pipe or a file size limit
// makes the write fail (EPIPE, EFBIG) instead of killing the program in the middle of a move.
void IgnoreWriteSignals();
