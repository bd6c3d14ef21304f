// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/ticks/sample_times.h"

namespace host::live {

namespace {

// Keeps one estimate, the moment sample 0 was due, and gets any other sample's due time by adding
// its offset at the stream's rate; each callback start measures that moment again and either
// replaces the estimate or nudges it.
constexpr auto FRESH_START = std::chrono::milliseconds(20);
constexpr int FOLLOW_DIVISOR = 16;

} // namespace

SampleTimes::Clock::duration SampleTimes::sinceStart(uint64_t sample) const {
    // In two parts, so hours of samples do not overflow.
    const uint64_t seconds = sample / rateHz_;
    const uint64_t rest = sample % rateHz_;
    // The rest is below a 32-bit rate, so its product with a billion fits in 64 bits. At 48000 Hz
    // sample 72000 gives 1 s and 500000000 ns.
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(seconds) + std::chrono::nanoseconds(rest * 1'000'000'000 / rateHz_));
}

void SampleTimes::callbackStarts(Clock::time_point now, uint64_t firstSample) {
    const Clock::time_point zero = now - sinceStart(firstSample);
    const Clock::duration difference = zero - sampleZero_;
    if (!started_ || difference > FRESH_START || difference < -FRESH_START) {
        sampleZero_ = zero;
        started_ = true;
        return;
    }
    // A callback that starts 1.6 ms later than the estimate expects moves it by 0.1 ms.
    sampleZero_ += difference / FOLLOW_DIVISOR;
}

SampleTimes::Clock::time_point SampleTimes::due(uint64_t sample) const {
    return sampleZero_ + sinceStart(sample);
}

} // namespace host::live
