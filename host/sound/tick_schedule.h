// SPDX-License-Identifier: GPL-2.0-or-later
// The one schedule of timer ticks for every host, in whole numbers. Each
// tick comes as many periods of the timer's input clock after the one before
// as the divisor the show programmed says, so tick n begins at sample
// floor(cycles x rate / input clock) of a sound at any rate, cycles being
// the periods from the start of the run: exact however long the run, and
// the same sample in a capture and live.
#pragma once

#include "platform/pit.h"

#include <cstdint>

namespace host::sound {

class TickSchedule {
  public:
    static constexpr uint32_t PIT_INPUT_HZ = platform::Pit::INPUT_HZ;

    // A tick has come, divisor periods after the one before (the first, that
    // long after the start).
    void advance(uint32_t divisor) {
        cycles_ += divisor;
        lastDivisor_ = divisor;
        ++ticks_;
    }

    // Ticks so far.
    uint64_t ticks() const { return ticks_; }
    // Periods of the input clock from the start to the latest tick.
    uint64_t cycles() const { return cycles_; }
    // The latest tick's length, the divisor it came after.
    uint32_t lastDivisor() const { return lastDivisor_; }
    // The latest tick's first sample at rateHz.
    uint64_t sample(uint32_t rateHz) const { return sampleAt(cycles_, rateHz); }
    double seconds() const { return secondsAt(cycles_); }

    // The sample at rateHz where a moment cycles periods into the run falls.
    static uint64_t sampleAt(uint64_t cycles, uint32_t rateHz) {
        return cycles * rateHz / PIT_INPUT_HZ;
    }
    static double secondsAt(uint64_t cycles) { return double(cycles) / PIT_INPUT_HZ; }

  private:
    uint64_t ticks_ = 0;
    uint64_t cycles_ = 0;
    uint32_t lastDivisor_ = 0;
};

} // namespace host::sound
