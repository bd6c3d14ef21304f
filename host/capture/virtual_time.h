// SPDX-License-Identifier: GPL-2.0-or-later
// The capture's clock: tick n happens at n x SHOW_TIMER_DIVISOR / the timer's
// input clock in seconds, the rate the show programs the timer for, whatever
// the wall clock does.
#pragma once

#include "host/sound/tick_schedule.h"
#include "show/show.h"

#include <cstdint>

constexpr uint32_t CAPTURE_TICK_DIVISOR = SHOW_TIMER_DIVISOR;
constexpr uint32_t AUDIO_RATE_HZ = 48000;
constexpr uint32_t VGM_RATE_HZ = 44100;

// The sample at rateHz where tick n begins (tick 0: the start of the run).
inline uint64_t tickSample(uint64_t tick, uint32_t rateHz) {
    return TickSchedule::tickStartSample(tick, CAPTURE_TICK_DIVISOR, rateHz);
}

// Seconds of show time that ticks ticks last.
constexpr double tickSeconds(uint64_t ticks) {
    return static_cast<double>(ticks) * CAPTURE_TICK_DIVISOR / TickSchedule::PIT_INPUT_HZ;
}
