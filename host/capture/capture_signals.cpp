// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/capture_signals.h"

namespace {

// Sets the handling of four signals for the life of a guard and restores what was there before.
// The handler only stores the signal's number in one process-wide variable, which received()
// returns by reference for polling.
volatile std::sig_atomic_t receivedSignal = 0;

constexpr int HANDLED[4] = {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ};

extern "C" void noteSignal(int signal) {
    receivedSignal = signal;
}

} // namespace

CaptureSignals::CaptureSignals() {
    // Cleared before the handlers go in, so a signal arriving during the loop is kept.
    receivedSignal = 0;
    for (int i = 0; i < 4; ++i) {
        struct sigaction action {};
        sigemptyset(&action.sa_mask);
        action.sa_handler = i < 2 ? noteSignal : SIG_IGN;
        sigaction(HANDLED[i], &action, &previous_[i]);
        if (previous_[i].sa_handler == SIG_IGN) {
            // Ignored by whoever started us (nohup, a background job): stays so.
            sigaction(HANDLED[i], &previous_[i], nullptr);
        }
    }
}

CaptureSignals::~CaptureSignals() {
    for (int i = 0; i < 4; ++i) {
        sigaction(HANDLED[i], &previous_[i], nullptr);
    }
}

const volatile std::sig_atomic_t& CaptureSignals::received() {
    return receivedSignal;
}
