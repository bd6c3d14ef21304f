// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/clock/ticked_audio.h"

#include "host/both_mix.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

uint64_t threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000u + uint64_t(t.tv_nsec);
}

} // namespace

// At least one frame is left to the first tick, because render() subtracts before it tests for
// zero and would never advance on an empty slice.
TickedAudio::TickedAudio(platform::Machine& machine, SoundSource* fm, SoundSource* synth,
                         Doorbell& ticked, uint32_t sampleRateHz)
    : machine_(machine), fm_(fm), synth_(synth), ticked_(ticked), schedule_(sampleRateHz),
      sampleClock_(sampleRateHz),
      framesToTick_(std::max<uint32_t>(1, schedule_.samplesToNextTick(machine.pit().divisor()))),
      now_(threadCpuNanoseconds) {}

void TickedAudio::render(int16_t* out, uint32_t frames) {
    sampleClock_.callbackStarts(SampleClock::Clock::now(), framesRendered_);
    // The budget is a share of the time these frames last: 512 frames at 48,000 Hz last about
    // 10.67 ms. It is set afresh at each callback, so nothing unspent carries over.
    synthBudgetNs_ = static_cast<uint64_t>(SYNTH_BUDGET_SHARE * 1e9 * frames / schedule_.rateHz());
    uint64_t sample = framesRendered_;
    // Frames are counted before the pause check, so the count keeps step with the device while the
    // music stands still.
    framesRendered_ += frames;
    if (paused_.load(std::memory_order_relaxed)) {
        std::fill(out, out + 2 * std::size_t{frames}, int16_t{0});
        return;
    }
    while (frames > 0) {
        // A slice never crosses a tick. With 512 frames wanted and 200 left to the tick, 200 are
        // rendered, the interrupt runs, and the other 312 follow with its register writes in
        // force.
        const uint32_t n = std::min(frames, framesToTick_);
        renderSources(out, n);
        out += 2 * n;
        frames -= n;
        sample += n;
        framesToTick_ -= n;
        if (framesToTick_ == 0) {
            // The due time is stored before the bell rings, so whoever the bell wakes finds this
            // tick's time and not the last one's.
            tickDue_.set(sampleClock_.due(sample));
            machine_.timerInterrupt();
            ticked_.ring();
            // The divisor the next interval runs at is the one in force now.
            framesToTick_ =
                std::max<uint32_t>(1, schedule_.samplesToNextTick(machine_.pit().divisor()));
        }
    }
}

void TickedAudio::renderSources(int16_t* out, uint32_t frames) {
    // The flag is held for one slice only, and released before render() runs the timer interrupt.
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
        // The budget is checked between steps, so the step that exhausts it still finishes.
        // Without an FM source, the frames skipped here keep the silence renderSources() wrote.
        if (synthBudgetNs_ == 0) {
            // Over budget: the MIDI part sits out the rest of this callback
            // and goes on from where it was in the next.
            synthSkipped_ += frames;
            if (fm_ != nullptr) {
                levelWithoutSynth(out, 2 * frames);
            }
            return;
        }
        const uint32_t n = std::min(frames, SYNTH_STEP_FRAMES);
        const uint64_t start = now_();
        synth_->render(synthStep_.data(), n);
        const uint64_t took = now_() - start;
        synthNanoseconds_ += took;
        // Capped so that the unsigned budget stops at zero: 300,000 ns left and a step of 450,000
        // gives 0 rather than a huge number.
        synthBudgetNs_ -= std::min(took, synthBudgetNs_);
        if (fm_ == nullptr) {
            std::copy_n(synthStep_.data(), 2 * n, out);
        } else {
            mixBoth(out, synthStep_.data(), 2 * n);
        }
        out += 2 * n;
        frames -= n;
    }
}
