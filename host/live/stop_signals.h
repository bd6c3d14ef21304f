// SPDX-License-Identifier: GPL-2.0-or-later
// SIGINT and SIGTERM ask the show to end in order, like Esc, instead of
// killing it with the timer reprogrammed and notes hanging; a second one
// ends the process the ordinary way.
#pragma once

#include <csignal>

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The first signal caught, or 0.
    int caught() const;

  private:
    struct sigaction savedInt_ {};
    struct sigaction savedTerm_ {};
};
