// A one-line progress bar on standard error, redrawn at most ten times a
// second, and only when standard error is a terminal.
#pragma once

#include "host/tick_schedule.h"
#include "show/show.h"

#include <chrono>
#include <cstdint>

class ProgressBar {
  public:
    // How long the show is without key events, two ticks a frame; a run cut
    // short ends early.
    static constexpr double EXPECTED_SHOW_SECONDS =
        double(SHOW_FRAMES_WITHOUT_KEYS) * 2 * SHOW_TIMER_DIVISOR / TickSchedule::PIT_INPUT_HZ;

    // Draws only if enabled; by default when standard error is a terminal.
    explicit ProgressBar(bool enabled);
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    static bool stderrIsTerminal();
    bool enabled() const { return enabled_; }

    // The capture: frames recorded, seconds of show time done.
    void capture(uint32_t frames, double showSeconds, bool force = false);
    // The video: frames encoded out of total.
    void video(uint64_t frames, uint64_t total, bool force = false);
    // Ends the line.
    void finish();

  private:
    bool due(bool force);
    void draw(const char* label, double fraction, const char* detail);

    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};
