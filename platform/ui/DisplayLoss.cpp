// Display loss on X11: Xlib calls its I/O error handler when the connection breaks and ends the
// program when the handler returns; the toolkit's own handler ends it at once. Ours runs the
// registered action first, then hands over to the handler it replaced.
#include "DisplayLoss.h"

#include <X11/Xlib.h>

#include <utility>

namespace {

std::function<void()> g_beforeExit;
XIOErrorHandler g_previous = nullptr;

int OnDisplayLost(Display* display) {
    if (g_beforeExit) {
        const std::function<void()> action = std::move(g_beforeExit);
        g_beforeExit = nullptr;
        action();
    }
    return g_previous != nullptr ? g_previous(display) : 0;
}

}  // namespace

DisplayLossScope::DisplayLossScope(std::function<void()> beforeExit) {
    g_beforeExit = std::move(beforeExit);
    g_previous = XSetIOErrorHandler(OnDisplayLost);
}

DisplayLossScope::~DisplayLossScope() {
    XSetIOErrorHandler(g_previous);
    g_previous = nullptr;
    g_beforeExit = nullptr;
}
