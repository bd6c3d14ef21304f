// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/clock/ticked_audio.h"

#include <algorithm>
#include <ctime>

namespace {

uint64_t threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000u + uint64_t(t.tv_nsec);
}

} // namespace

TickedAudio::TickedAudio(platform::Machine& machine, FmChip& chip, Doorbell& ticked,
                         uint32_t sampleRateHz)
    : machine_(machine), chip_(chip), ticked_(ticked), schedule_(sampleRateHz),
      sampleClock_(sampleRateHz),
      framesToTick_(std::max<uint32_t>(1, schedule_.samplesToNextTick(machine.pit().divisor()))) {}

void TickedAudio::render(int16_t* out, uint32_t frames) {
    sampleClock_.callbackStarts(SampleClock::Clock::now(), framesRendered_);
    uint64_t sample = framesRendered_;
    framesRendered_ += frames;
    if (paused_.load(std::memory_order_relaxed)) {
        std::fill(out, out + 2 * std::size_t{frames}, int16_t{0});
        return;
    }
    while (frames > 0) {
        const uint32_t n = std::min(frames, framesToTick_);
        renderChip(out, n);
        out += 2 * n;
        frames -= n;
        sample += n;
        framesToTick_ -= n;
        if (framesToTick_ == 0) {
            tickDue_.set(sampleClock_.due(sample));
            machine_.timerInterrupt();
            ticked_.ring();
            // The divisor the next interval runs at is the one in force now.
            framesToTick_ =
                std::max<uint32_t>(1, schedule_.samplesToNextTick(machine_.pit().divisor()));
        }
    }
}

void TickedAudio::renderChip(int16_t* out, uint32_t frames) {
    platform::InterruptsDisabled cli(machine_.interruptFlag());
    if (!measureChip_) {
        chip_.render(out, frames);
        return;
    }
    const uint64_t start = threadCpuNanoseconds();
    chip_.render(out, frames);
    chipNanoseconds_ += threadCpuNanoseconds() - start;
}
