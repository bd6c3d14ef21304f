// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/sound_pump.h"

#include "host/sound/part_levels.h"

#include <algorithm>

namespace host::web {

// Alternates sound and timer interrupts: runUntil renders up to the coming tick's first sample,
// raises the interrupt there, then schedules the tick after it. Both sources render the same span,
// so they stay in step. The constructor schedules the first tick, so nextTick_ is at least 1
// before runUntil is called.
SoundPump::SoundPump(platform::Machine& machine, sound::SoundSource* fm, sound::SoundSource* synth,
                     Out out)
    : machine_(machine), fm_(fm), synth_(synth), out_(std::move(out)) {
    scheduleNextTick();
}

void SoundPump::scheduleNextTick() {
    // The divisor the next interval runs at is the one in force now; a tick
    // shorter than a sample still takes one.
    schedule_.advance(machine_.pit().divisor());
    // Ticks must strictly increase: if the schedule gives sample 100 twice, the second tick goes
    // to 101.
    nextTick_ = std::max(nextTick_ + 1, schedule_.sample(RATE_HZ));
}

uint32_t SoundPump::runUntil(uint64_t until) {
    uint32_t ran = 0;
    while (nextTick_ <= until) {
        renderTo(nextTick_);
        // Set before the interrupt, because MIDI sent during it is stamped with
        // latestTickSample().
        latestTick_ = nextTick_;
        ++ticks_;
        ++ran;
        machine_.timerInterrupt();
        scheduleNextTick();
    }
    return ran;
}

void SoundPump::renderTo(uint64_t sample) {
    const auto frames = static_cast<uint32_t>(sample - rendered_);
    // Two values per frame, zeroed so that silence goes out when both sources are absent.
    block_.assign(2 * std::size_t{frames}, 0);
    if (fm_ != nullptr) {
        fm_->render(block_.data(), frames);
    }
    if (synth_ != nullptr) {
        synthBlock_.resize(block_.size());
        synth_->render(synthBlock_.data(), frames);
        if (fm_ != nullptr) {
            sound::mixBoth(block_.data(), synthBlock_.data(), block_.data(), block_.size());
        } else {
            block_.swap(synthBlock_);
        }
    }
    out_(block_.data(), frames, rendered_);
    rendered_ = sample;
}

} // namespace host::web
