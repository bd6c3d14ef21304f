// SPDX-License-Identifier: GPL-2.0-or-later
// Signals during a capture: SIGINT and SIGTERM are noted, so the run stops
// at the next tick and removes its temporary files; SIGPIPE (ffmpeg gone)
// and SIGXFSZ (a file size limit) are ignored, so they surface as write
// errors with a message. Everything is put back when the guard goes.
#pragma once

#include <csignal>

class CaptureSignals {
  public:
    CaptureSignals();
    ~CaptureSignals();
    CaptureSignals(const CaptureSignals&) = delete;
    CaptureSignals& operator=(const CaptureSignals&) = delete;

    // The signal that asked the run to stop, or 0.
    static const volatile std::sig_atomic_t& received();

  private:
    struct sigaction previous_[4];
};

// Thrown where the run notices a stop signal.
struct CaptureInterrupted {
    int signal;
};
