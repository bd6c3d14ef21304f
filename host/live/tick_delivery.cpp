// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/tick_delivery.h"

#include <chrono>

namespace host::live {

namespace {

// Ten callback periods without a callback, seen for as long again: the sound
// card has stalled, and the clock thread takes the ticks over.
constexpr auto AUDIO_STALL_LIMIT = std::chrono::milliseconds(100);

// A stalled sound card given up, kept for its late callbacks.
AudioOutput* abandonedAudio = nullptr;

} // namespace

TickDelivery::TickDelivery(platform::Machine& machine, Doorbell& ticked, TickedAudio* audio,
                           TimingReport& timing, const std::string& device, uint32_t frames)
    : machine_(machine), ticked_(ticked), timing_(timing), audioStall_(AUDIO_STALL_LIMIT) {
    if (audio != nullptr) {
        std::string reason;
        audioOutput_ = AudioOutput::open(*audio, device, frames, reason);
        if (!audioOutput_) {
            openingWarning_ = "show: no audio device (" + reason + "); the show plays silent";
            machine_.opl().setSink(nullptr);
        }
    }
    if (audioOutput_) {
        latest_ = &audio->tickDue();
    } else {
        clock_.emplace(machine_, ticked_);
        latest_ = &clock_->tickDue();
    }
}

bool TickDelivery::abandonedAny() {
    return abandonedAudio != nullptr;
}

std::string TickDelivery::watch() {
    if (!audioOutput_) {
        return {};
    }
    if (audioOutput_->lost()) {
        // The sound card went while playing: the clock takes over the ticks
        // from the next one on, and the show goes on silent.
        closeAudio();
        return clockTakesOver("show: the audio device was lost; the show goes on silent");
    }
    if (audioStall_.stalled(std::chrono::steady_clock::now(), audioOutput_->lastCallback())) {
        // The sound card stopped calling back and SDL did not notice: the
        // same, but the device is given up without closing it, which would
        // wait for its stalled thread for ever. Kept, never freed: a late
        // callback may still come to it.
        audioOutput_->abandon();
        timing_.audioClosed(*audioOutput_);
        abandonedAudio = audioOutput_.release();
        return clockTakesOver(
            "show: the audio device stopped calling back; the show goes on silent");
    }
    return {};
}

std::string TickDelivery::clockTakesOver(const std::string& line) {
    {
        platform::InterruptsDisabled cli(machine_.interruptFlag());
        machine_.opl().setSink(nullptr);
    }
    clock_.emplace(machine_, ticked_);
    clock_->setPaused(paused_);
    latest_ = &clock_->tickDue();
    return line;
}

void TickDelivery::setPaused(bool paused) {
    paused_ = paused;
    if (clock_) {
        clock_->setPaused(paused);
    }
}

void TickDelivery::closeAudio() {
    if (!audioOutput_) {
        return;
    }
    audioOutput_->stop();
    timing_.audioClosed(*audioOutput_);
    audioOutput_.reset();
}

void TickDelivery::stop() {
    clock_.reset();
    closeAudio();
}

} // namespace host::live
