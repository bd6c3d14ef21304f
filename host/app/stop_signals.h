// SPDX-License-Identifier: GPL-2.0-or-later
// The signals that ask the show to stop, for both hosts: SIGHUP (the
// terminal closed, the ssh session dropped), SIGINT, SIGQUIT and SIGTERM are
// noted, and the host ends in order at its next chance, removing what is
// unfinished, then exits 128 + the signal. A second one ends the process
// the ordinary way. SIGPIPE (a reader gone) and SIGXFSZ (a file size limit)
// are ignored, so they surface as write errors with a message. A signal
// ignored by whoever started us (nohup, a background job) stays ignored.
// Everything is put back when the guard goes.
#pragma once

#include <atomic>
#include <csignal>
#include <string>

namespace host::app {

class StopSignals {
  public:
    static constexpr int STOPPING[4] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    static constexpr int IGNORED[2] = {SIGPIPE, SIGXFSZ};

    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first stop signal caught since the guard was made, or 0; set on
    // whichever thread the signal came to.
    static const std::atomic<int>& caught();
    // "SIGHUP", "SIGINT", ...
    static std::string name(int signal);

  private:
    struct sigaction previous_[6]{};
};

// Thrown where a long piece of work notices a stop signal.
struct StopSignalCaught {
    int signal;
};

// Throws StopSignalCaught once a stop signal has been caught.
inline void throwIfStopped() {
    if (const int signal = StopSignals::caught().load()) {
        throw StopSignalCaught{signal};
    }
}

} // namespace host::app
