// SPDX-License-Identifier: GPL-2.0-or-later
// Where a tick begins in the capture's audio, the ticks coming at the rate
// the show programs its timer for.
#pragma once

#include "host/sound/sound_source.h"
#include "host/sound/tick_schedule.h"
#include "show/show.h"

#include <cstdint>

constexpr uint32_t AUDIO_RATE_HZ = host::sound::SAMPLE_RATE_HZ;

// The first sample of tick n at rateHz (tick 0: the start of the run).
inline uint64_t tickSample(uint64_t tick, uint32_t rateHz) {
    return host::sound::TickSchedule::sampleAt(tick * SHOW_TIMER_DIVISOR, rateHz);
}
