// Starts a program, waits until it has mapped a top-level window with the given title and drawn
// into it, prints the milliseconds from the start to that first drawing, and ends the program.
// It lets bench/startup.sh compare the start-up of two programs on the same X display.
//
//   window-start TITLE TIMEOUT_MS COMMAND [ARGUMENTS...]
//
// Exit status 0 with the time on standard output; 1 when the window did not appear in time.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

std::string TitleOf(Display* display, Window window) {
    XTextProperty property;
    std::string title;
    if (XGetWMName(display, window, &property) && property.value != nullptr) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: window-start TITLE TIMEOUT_MS COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    const double timeout = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "window-start: cannot open the display\n");
        return 2;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "window-start: the display has no DAMAGE extension\n");
        return 2;
    }
    // Windows may vanish between an event and the question about them.
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }

    Window watched = 0;
    double painted = -1;
    while (painted < 0 && Now() - start < timeout) {
        if (XPending(display) == 0) {
            pollfd connection = {ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && watched == 0 && event.xmap.event == root &&
            TitleOf(display, event.xmap.window) == title) {
            watched = event.xmap.window;
            XDamageCreate(display, watched, XDamageReportNonEmpty);
            XFlush(display);
        } else if (event.type == damageEvent + XDamageNotify &&
                   reinterpret_cast<XDamageNotifyEvent*>(&event)->drawable == watched) {
            painted = Now();
        }
    }

    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (painted < 0) {
        std::fprintf(stderr, "window-start: no window \"%s\" drawn within %.0f ms\n", title.c_str(),
                     timeout);
        return 1;
    }
    std::printf("%.1f\n", painted - start);
    return 0;
}
