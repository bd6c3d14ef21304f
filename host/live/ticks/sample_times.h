// SPDX-License-Identifier: GPL-2.0-or-later
// Where each sample of the audio stream falls due on the monotonic clock,
// for pacing the picture to the sound. Audio callbacks start late by
// varying amounts, so the mapping follows their start times only slowly (a
// sixteenth of each difference): the jitter is smoothed away while a sound
// card's drift against the clock is kept. A difference over 20 ms (a stall,
// an underrun, the first callback) starts the mapping afresh.
#pragma once

#include <chrono>
#include <cstdint>

namespace host::live {

class SampleTimes {
  public:
    using Clock = std::chrono::steady_clock;

    explicit SampleTimes(uint32_t rateHz) : rateHz_(rateHz) {}

    // A callback that renders from firstSample on has started at now.
    void callbackStarts(Clock::time_point now, uint64_t firstSample);
    // When sample is due (the callbacks so far tell).
    Clock::time_point due(uint64_t sample) const;

  private:
    Clock::duration sinceStart(uint64_t sample) const;

    uint32_t rateHz_;
    bool started_ = false;
    Clock::time_point sampleZero_{}; // when sample 0 was due
};

} // namespace host::live
