// SPDX-License-Identifier: GPL-2.0-or-later
// One schedule of timer ticks in audio samples for both hosts, in whole
// numbers: samples per tick = divisor x rate / the timer's input clock, the remainder
// carried to the next tick, so the long-run rate is exact and tick n starts
// at sample floor(n x divisor x rate / input clock) while the divisor holds.
#pragma once

#include "platform/pit.h"

#include <cstdint>

class TickSchedule {
  public:
    static constexpr uint32_t PIT_INPUT_HZ = platform::Pit::INPUT_HZ;

    explicit TickSchedule(uint32_t sampleRateHz) : rateHz_(sampleRateHz) {}

    // Samples from the tick just begun to the next one, at the given divisor.
    uint32_t samplesToNextTick(uint32_t divisor) {
        carry_ += uint64_t{divisor} * rateHz_;
        const uint64_t samples = carry_ / PIT_INPUT_HZ;
        carry_ %= PIT_INPUT_HZ;
        return static_cast<uint32_t>(samples);
    }

    uint32_t rateHz() const { return rateHz_; }

    // The first sample of tick n when every tick so far had this divisor.
    static uint64_t tickStartSample(uint64_t n, uint32_t divisor, uint32_t rateHz) {
        return n * divisor * rateHz / PIT_INPUT_HZ;
    }

  private:
    uint32_t rateHz_;
    uint64_t carry_ = 0;
};
