// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/stop_signals.h"

namespace host::app {

namespace {

// One process-wide atomic carries the signal from the handler to the code that polls caught(). The
// constructor clears it and installs the actions, and the destructor restores the old ones. Both
// walk previous_ in the same order: STOPPING in slots 0 to 3, IGNORED in 4 and 5.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void noteSignal(int signal) {
    int none = 0;
    // Succeeds only from 0: after SIGINT (2), a later SIGTERM (15) finds 2 and leaves it.
    caughtSignal.compare_exchange_strong(none, signal);
}

} // namespace

StopSignals::StopSignals() {
    caughtSignal.store(0);
    int i = 0;
    for (const int signal : STOPPING) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = noteSignal;
        // The handler serves once per signal, after which that signal has its default action
        // again.
        action.sa_flags = SA_RESETHAND | SA_RESTART;
        sigaction(signal, &action, &previous_[i++]);
    }
    for (const int signal : IGNORED) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = SIG_IGN;
        sigaction(signal, &action, &previous_[i++]);
    }
    i = 0;
    for (const int signal : STOPPING) {
        // The old action is known only once ours is installed, so an ignored signal is put back
        // afterwards.
        if (previous_[i].sa_handler == SIG_IGN) {
            sigaction(signal, &previous_[i], nullptr);
        }
        ++i;
    }
}

StopSignals::~StopSignals() {
    int i = 0;
    for (const int signal : STOPPING) {
        sigaction(signal, &previous_[i++], nullptr);
    }
    for (const int signal : IGNORED) {
        sigaction(signal, &previous_[i++], nullptr);
    }
}

const std::atomic<int>& StopSignals::caught() {
    return caughtSignal;
}

std::string StopSignals::name(int signal) {
    switch (signal) {
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signal);
    }
}

} // namespace host::app
