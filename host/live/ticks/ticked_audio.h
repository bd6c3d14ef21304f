// SPDX-License-Identifier: GPL-2.0-or-later
// The audio clock as the master: renders the FM chip and, at every PIT tick
// boundary the samples cross, runs the timer interrupt right there, so the
// register writes of a tick reach the chip at the first sample of that tick.
// The built-in synthesizer, when it plays, is rendered in the same steps and
// mixed in: the MIDI bytes a tick sends reach it before that tick's first
// sample is rendered, so FM and MIDI stay in step.
// render() runs in the audio callback: it allocates nothing, takes no lock
// but the interrupt flag and never waits on the show's thread.
#pragma once

#include "host/live/ticks/doorbell.h"
#include "host/live/ticks/latest_tick.h"
#include "host/live/ticks/sample_times.h"
#include "host/sound/sound_source.h"
#include "host/sound/tick_schedule.h"
#include "platform/machine.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace host::live {

class TickedAudio {
  public:
    // The synthesizer may take at most this share of a callback's audio
    // time, in processor time of the callback's thread (so a busy machine
    // taking the processor away meanwhile does not count against it); past
    // it, the rest of that callback goes without the MIDI part, so a
    // synthesizer that cannot keep up never delays the ticks or the FM chip.
    static constexpr double SYNTH_BUDGET_SHARE = 0.2;
    // The steps the synthesizer is rendered in, the budget checked after each.
    static constexpr uint32_t SYNTH_STEP_FRAMES = 64;
    using NowNs = uint64_t (*)();

    // fm, synth: what the speakers play; either may be absent (silence).
    TickedAudio(platform::Machine& machine, sound::SoundSource* fm, sound::SoundSource* synth,
                Doorbell& ticked, uint32_t sampleRateHz = sound::SAMPLE_RATE_HZ);
    TickedAudio(platform::Machine& machine, sound::SoundSource& fm, Doorbell& ticked,
                uint32_t sampleRateHz = sound::SAMPLE_RATE_HZ)
        : TickedAudio(machine, &fm, nullptr, ticked, sampleRateHz) {}

    uint32_t rateHz() const { return rateHz_; }

    // Fills frames interleaved stereo frames, running the ticks they cross.
    void render(int16_t* out, uint32_t frames);

    // While paused the show's time stands still: callbacks give silence, no
    // tick is run and the chip is not stepped, so on resuming the music goes
    // on from the very sample it stopped at. Takes effect from the next
    // callback. The built-in synthesizer pauses with the chip: it is not
    // rendered either, so its notes go on where they stopped.
    void setPaused(bool paused) { paused_.store(paused, std::memory_order_relaxed); }
    // While muted the callbacks give silence, and the show, its ticks and
    // the music go on: unmuted, it is heard where it has got to. Takes effect
    // from the next callback.
    void setMuted(bool muted) { muted_.store(muted, std::memory_order_relaxed); }

    // Seconds of processor time spent inside the FM chip, when measured.
    void measureChip(bool on) { measureChip_ = on; }
    double chipSeconds() const { return chipNanoseconds_ * 1e-9; }
    // Seconds of processor time the synthesizer took, and the frames it was
    // left out of.
    double synthSeconds() const { return synthNanoseconds_ * 1e-9; }
    uint64_t synthSkippedFrames() const { return synthSkipped_; }
    uint64_t framesRendered() const { return framesRendered_; }
    // When the latest tick's first sample is due, by the callbacks' start
    // times: a steady offset from when it is heard.
    const LatestTick& tickDue() const { return tickDue_; }

    // The clock the synthesizer's budget is kept by (tests give their own).
    void setClock(NowNs now) { now_ = now; }

  private:
    void scheduleNextTick();
    void renderSources(int16_t* out, uint32_t frames);
    void mixSynth(int16_t* out, uint32_t frames);

    platform::Machine& machine_;
    sound::SoundSource* fm_;
    sound::SoundSource* synth_;
    Doorbell& ticked_;
    uint32_t rateHz_;
    sound::TickSchedule schedule_; // when the next tick comes
    SampleTimes sampleClock_;
    LatestTick tickDue_;
    uint64_t played_ = 0;     // samples of the music so far, pauses left out
    uint64_t nextTickSample_; // where in them the next tick comes
    std::atomic<bool> paused_{false};
    std::atomic<bool> muted_{false};
    bool measureChip_ = false;
    uint64_t chipNanoseconds_ = 0;
    uint64_t framesRendered_ = 0;
    NowNs now_;
    uint64_t synthBudgetNs_ = 0; // left in this callback
    uint64_t synthNanoseconds_ = 0;
    uint64_t synthSkipped_ = 0;
    std::array<int16_t, 2 * SYNTH_STEP_FRAMES> synthStep_{};
};

} // namespace host::live
