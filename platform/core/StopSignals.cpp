// Catching the stop signals while work runs, and raising them again afterwards.
#include "StopSignals.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>

namespace {

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Lock-free, so the handler may set it; the worker of the dialog reads it from another thread.
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
struct sigaction g_previous[NSIG];

extern "C" void RecordStopSignal(int signalNumber) {
    int none = 0;
    g_caught.compare_exchange_strong(none, signalNumber);
}

}  // namespace

StopSignalScope::StopSignalScope() {
    g_caught = 0;
    struct sigaction action = {};
    action.sa_handler = RecordStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kStopSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int index = 0; index < kSignalCount; ++index) {
        const int signalNumber = kStopSignals[index];
        struct sigaction previous = {};
        if (sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
        g_previous[signalNumber] = previous;
        m_installed[index] = sigaction(signalNumber, &action, nullptr) == 0;
    }
}

StopSignalScope::~StopSignalScope() {
    for (int index = 0; index < kSignalCount; ++index) {
        if (m_installed[index]) sigaction(kStopSignals[index], &g_previous[kStopSignals[index]], nullptr);
        m_installed[index] = false;
    }
}

int StopSignalScope::Caught() { return g_caught.load(); }

void StopSignalScope::RaiseCaught() {
    const int signalNumber = g_caught.load();
    if (signalNumber == 0) return;
    for (int index = 0; index < kSignalCount; ++index) {
        if (m_installed[index]) signal(kStopSignals[index], SIG_DFL);
        m_installed[index] = false;
    }
    signal(signalNumber, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signalNumber);
    // Only a signal whose default action does not end the program comes back here.
    std::_Exit(128 + signalNumber);
}

void IgnoreWriteSignals() {
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
}
