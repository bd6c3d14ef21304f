// SPDX-License-Identifier: GPL-2.0-or-later
// The audio clock as the master: renders the FM chip and, at every PIT tick
// boundary the samples cross, runs the timer interrupt right there, so the
// register writes of a tick reach the chip at the first sample of that tick.
// render() runs in the audio callback: it allocates nothing, takes no lock
// but the interrupt flag and never waits on the show's thread.
#pragma once

#include "host/fm_chip.h"
#include "host/live/clock/doorbell.h"
#include "host/live/clock/sample_clock.h"
#include "host/live/clock/tick_due.h"
#include "host/tick_schedule.h"
#include "platform/machine.h"

#include <atomic>
#include <cstdint>

class TickedAudio {
  public:
    TickedAudio(platform::Machine& machine, FmChip& chip, Doorbell& ticked,
                uint32_t sampleRateHz = FmChip::SAMPLE_RATE_HZ);

    // Fills frames interleaved stereo frames, running the ticks they cross.
    void render(int16_t* out, uint32_t frames);

    // While paused the show's time stands still: callbacks give silence, no
    // tick is run and the chip is not stepped, so on resuming the music goes
    // on from the very sample it stopped at. Takes effect from the next
    // callback. (The built-in synthesizer, once it renders here, pauses with
    // the chip.)
    void setPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }

    // Seconds of processor time spent inside the FM chip, when measured.
    void measureChip(bool on) { measureChip_ = on; }
    double chipSeconds() const { return chipNanoseconds_ * 1e-9; }
    uint64_t framesRendered() const { return framesRendered_; }
    // When the latest tick's first sample is due, by the callbacks' start
    // times: a steady offset from when it is heard.
    const TickDue& tickDue() const { return tickDue_; }

  private:
    void renderChip(int16_t* out, uint32_t frames);

    platform::Machine& machine_;
    FmChip& chip_;
    Doorbell& ticked_;
    TickSchedule schedule_;
    SampleClock sampleClock_;
    TickDue tickDue_;
    uint32_t framesToTick_;
    std::atomic<bool> paused_{false};
    bool measureChip_ = false;
    uint64_t chipNanoseconds_ = 0;
    uint64_t framesRendered_ = 0;
};
