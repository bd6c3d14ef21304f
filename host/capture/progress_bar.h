// SPDX-License-Identifier: GPL-2.0-or-later
// A progress bar on standard error, redrawn at most ten times a second, and
// only when standard error is a terminal. Each phase of a capture has a line
// of its own with its own measure: the show's frames, then the audio still to
// render once the show has ended, then the video's frames.
#pragma once

#include "show/show.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace host::capture {

class ProgressBar {
  public:
    // The show's frames without key events; a run cut short ends early.
    static constexpr uint32_t EXPECTED_SHOW_FRAMES = SHOW_FRAMES_WITHOUT_KEYS;

    // Draws only if enabled (by default when standard error is a terminal).
    explicit ProgressBar(bool enabled, std::FILE* out = stderr);
    ~ProgressBar() { finish(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    static bool stderrIsTerminal();
    bool enabled() const { return enabled_; }

    // The show: frames recorded, seconds of show time. ended: the show is
    // over, however early, so the bar is full.
    void show(uint32_t frames, double showSeconds, bool ended = false);
    // The audio: samples rendered out of total, after the show has ended.
    void audio(uint64_t samples, uint64_t total, bool force = false);
    // The video: frames encoded out of total.
    void video(uint64_t frames, uint64_t total, bool force = false);
    // Ends the line.
    void finish();

  private:
    bool due(const char* label, bool force);
    void draw(const char* label, double fraction, const char* detail);

    bool enabled_;
    std::FILE* out_;
    bool drawn_ = false;
    const char* label_ = nullptr;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace host::capture
