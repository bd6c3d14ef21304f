// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/stop_signals.h"

#include <atomic>

namespace {

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// Only the exchange from 0 succeeds, so the first signal's number stays: a SIGTERM after a SIGINT
// changes nothing here.
void record(int signal) {
    int none = 0;
    caughtSignal.compare_exchange_strong(none, signal);
}

} // namespace

StopSignals::StopSignals() {
    caughtSignal.store(0);
    struct sigaction action {};
    action.sa_handler = &record;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores a signal's default action once it is caught; SA_RESTART resumes
    // restartable system calls it interrupted.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, &savedInt_);
    sigaction(SIGTERM, &action, &savedTerm_);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGTERM, &savedTerm_, nullptr);
}

int StopSignals::caught() const {
    return caughtSignal.load();
}
