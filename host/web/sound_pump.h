// SPDX-License-Identifier: GPL-2.0-or-later
// The live page's ticks on the sound's clock, as the live host's audio
// callback runs them: the sound is rendered a tick at a time, and at each
// tick boundary the timer interrupt runs, so a tick's register writes and
// MIDI bytes reach the FM chip and the synthesizer at the tick's first
// sample. The page asks for the ticks due by the samples heard so far (plus
// a lead that keeps the audio worklet fed); each tick's samples go out as
// they are made.
#pragma once

#include "host/sound/sound_source.h"
#include "host/sound/tick_schedule.h"
#include "platform/machine.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace host::web {

class SoundPump {
  public:
    static constexpr uint32_t RATE_HZ = sound::SAMPLE_RATE_HZ;
    // Samples, the first being the sound's sample first.
    using Out = std::function<void(const int16_t* samples, uint32_t frames, uint64_t first)>;

    // fm and synth may each be absent; with both they are mixed as the live
    // host mixes them (part_levels.h).
    SoundPump(platform::Machine& machine, sound::SoundSource* fm, sound::SoundSource* synth,
              Out out);

    // Runs every tick that begins at or before sample until, with the sound
    // rendered up to its start. Returns how many ran.
    uint32_t runUntil(uint64_t until);

    uint64_t ticks() const { return ticks_; }
    // Where the latest tick began (0 before the first).
    uint64_t latestTickSample() const { return latestTick_; }
    // Where the next begins.
    uint64_t nextTickSample() const { return nextTick_; }

  private:
    void renderTo(uint64_t sample);
    void scheduleNextTick();

    platform::Machine& machine_;
    sound::SoundSource* fm_;
    sound::SoundSource* synth_;
    Out out_;
    sound::TickSchedule schedule_; // reaches the tick to come

    uint64_t rendered_ = 0;
    uint64_t latestTick_ = 0;
    uint64_t nextTick_ = 0;
    uint64_t ticks_ = 0;
    std::vector<int16_t> block_;
    std::vector<int16_t> synthBlock_;
};

} // namespace host::web
