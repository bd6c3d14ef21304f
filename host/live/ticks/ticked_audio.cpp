// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/ticks/ticked_audio.h"
#include "host/live/ticks/thread_cpu_time.h"
#include "host/sound/part_levels.h"

#include <algorithm>
#include <cstring>

namespace host::live {

// Each audio callback is cut at the tick boundaries: the sources are rendered up to the next tick,
// the timer interrupt runs, the doorbell is rung, and the following boundary is worked out from
// the divisor then in force. Two positions are kept: one counts the frames handed to the device
// and feeds the due times, the other counts only the music and stands still while paused. The
// synthesizer is mixed in by short steps against a budget set anew for each callback. The first
// boundary is scheduled here, so the first callback already has a tick ahead of it.
TickedAudio::TickedAudio(platform::Machine& machine, sound::SoundSource* fm,
                         sound::SoundSource* synth, Doorbell& ticked, uint32_t sampleRateHz)
    : machine_(machine), fm_(fm), synth_(synth), ticked_(ticked), rateHz_(sampleRateHz),
      sampleClock_(sampleRateHz), nextTickSample_(0), now_(threadCpuNanoseconds) {
    scheduleNextTick();
}

void TickedAudio::scheduleNextTick() {
    // The divisor the next interval runs at is the one in force now; a tick
    // shorter than a sample still takes one.
    schedule_.advance(machine_.pit().divisor());
    // Staying ahead of played_ makes every slice in render() at least one frame long, so its loop
    // always moves on.
    nextTickSample_ = std::max(nextTickSample_ + 1, schedule_.sample(rateHz_));
}

void TickedAudio::render(int16_t* out, uint32_t frames) {
    sampleClock_.callbackStarts(SampleTimes::Clock::now(), framesRendered_);
    // At 48000 Hz a callback of 480 frames lasts 10 ms and allows 2000000 ns.
    synthBudgetNs_ = static_cast<uint64_t>(SYNTH_BUDGET_SHARE * 1e9 * frames / rateHz_);
    uint64_t sample = framesRendered_;
    // Counted before the pause is looked at: the device plays the silence too, and sampleClock_
    // must keep step with the device.
    framesRendered_ += frames;
    if (paused_.load(std::memory_order_relaxed)) {
        std::fill(out, out + 2 * std::size_t{frames}, int16_t{0});
        return;
    }
    const bool muted = muted_.load(std::memory_order_relaxed);
    int16_t* const first = out;
    const uint32_t all = frames;
    while (frames > 0) {
        const uint32_t n =
            static_cast<uint32_t>(std::min<uint64_t>(frames, nextTickSample_ - played_));
        renderSources(out, n);
        out += 2 * n;
        frames -= n;
        sample += n;
        played_ += n;
        if (played_ == nextTickSample_) {
            // By now sample is the tick's first sample. Its due time is stored before the ring, so
            // a thread that the ring wakes finds it already there.
            tickDue_.set(sampleClock_.due(sample));
            machine_.timerInterrupt();
            ticked_.ring();
            scheduleNextTick();
        }
    }
    // Silence is laid over the finished audio, after the sources and the ticks have moved on.
    if (muted) {
        std::fill(first, first + 2 * std::size_t{all}, int16_t{0});
    }
}

void TickedAudio::renderSources(int16_t* out, uint32_t frames) {
    platform::InterruptsDisabled cli(machine_.interruptFlag());
    if (fm_ == nullptr) {
        std::memset(out, 0, sizeof(int16_t) * 2 * frames);
    } else if (!measureChip_) {
        fm_->render(out, frames);
    } else {
        const uint64_t start = threadCpuNanoseconds();
        fm_->render(out, frames);
        chipNanoseconds_ += threadCpuNanoseconds() - start;
    }
    if (synth_ != nullptr) {
        mixSynth(out, frames);
    }
}

void TickedAudio::mixSynth(int16_t* out, uint32_t frames) {
    while (frames > 0) {
        if (synthBudgetNs_ == 0) {
            // Over budget: the MIDI part sits out the rest of this callback
            // and goes on from where it was in the next.
            synthSkipped_ += frames;
            if (fm_ != nullptr) {
                sound::mixBoth(out, nullptr, out, 2 * std::size_t{frames});
            }
            return;
        }
        const uint32_t n = std::min(frames, SYNTH_STEP_FRAMES);
        const uint64_t start = now_();
        synth_->render(synthStep_.data(), n);
        const uint64_t took = now_() - start;
        synthNanoseconds_ += took;
        // A step can take longer than what is left; the smaller of the two stops the unsigned
        // budget at zero instead of letting it wrap.
        synthBudgetNs_ -= std::min(took, synthBudgetNs_);
        if (fm_ == nullptr) {
            std::copy_n(synthStep_.data(), 2 * n, out);
        } else {
            sound::mixBoth(out, synthStep_.data(), out, 2 * std::size_t{n});
        }
        out += 2 * n;
        frames -= n;
    }
}

} // namespace host::live
