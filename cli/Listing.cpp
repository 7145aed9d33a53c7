// kelto-cli's listings on standard output.
#include "Listing.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

// Lines go through stdio's buffer, so a closed pipe may show only at Flush; both check errno.
void Listing::Print(const std::string& line) {
    m_progress.Clear();
    if (std::fputs(line.c_str(), stdout) < 0) EndIfClosed();
    ++m_lines;
}

void Listing::Flush() {
    if (std::fflush(stdout) != 0) EndIfClosed();
}

void Listing::EndIfClosed() {
    if (errno != EPIPE) return;
    m_progress.Clear();
    // While SIGPIPE stays ignored, the raise would do nothing.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
}
