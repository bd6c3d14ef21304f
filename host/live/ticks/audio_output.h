// SPDX-License-Identifier: GPL-2.0-or-later
// The sound card: an SDL audio device at 48,000 Hz, 16-bit stereo, whose
// callback drives TickedAudio. open() gives nullptr and a one-line reason
// when there is no device to be had.
#pragma once

#include "host/live/ticks/ticked_audio.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::live {

class AudioOutput {
  public:
    // Frames per callback: 10.7 ms at 48 kHz, two of them buffered at most.
    static constexpr uint16_t CALLBACK_FRAMES = 512;

    // device: a sound device's name or part of it (empty: the default);
    // frames: an audio callback's (0: CALLBACK_FRAMES).
    static std::unique_ptr<AudioOutput> open(TickedAudio& audio, const std::string& device,
                                             uint32_t frames, std::string& reason);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // True once the device is gone (unplugged, its sound server gone, a
    // write failed): SDL then reports it stopped for good, and its callbacks
    // no longer keep time.
    bool lost() const;
    // When the latest callback began (the opening, before the first), for
    // telling a device that stalls without SDL noticing (StallWatch).
    std::chrono::steady_clock::time_point lastCallback() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::nanoseconds(lastCallbackNs_.load(std::memory_order_relaxed)));
    }
    // Gives the stalled device up: any callback from now on only gives
    // silence and touches nothing else, and the device is never closed, as
    // closing it waits for the stalled thread. Returns once no callback is
    // running; the object must then outlive the process (see release()).
    void abandon();
    bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }
    // Closes the device; the callback has run for the last time on return.
    // Nothing for an abandoned one.
    void stop();

    const char* driver() const;
    uint32_t callbackFrames() const { return callbackFrames_; }
    // After stop(): the longest time one callback took, in seconds of wall time.
    double longestCallbackSeconds() const { return longestCallbackNs_ * 1e-9; }
    // The same in processor time: what rendering took, without the times the
    // system gave the processor to someone else meanwhile.
    double longestCallbackCpuSeconds() const { return longestCallbackCpuNs_ * 1e-9; }
    uint64_t callbacks() const { return callbacks_; }

  private:
    AudioOutput(TickedAudio& audio) : audio_(audio) {}
    static void callback(void* self, Uint8* stream, int bytes);

    TickedAudio& audio_;
    SDL_AudioDeviceID device_ = 0;
    std::atomic<bool> abandoned_{false};
    // When the latest callback began, in steady-clock nanoseconds.
    std::atomic<int64_t> lastCallbackNs_{0};
    uint32_t callbackFrames_ = 0;
    uint64_t callbacks_ = 0;
    uint64_t longestCallbackNs_ = 0;
    uint64_t longestCallbackCpuNs_ = 0;
};

// The sound devices SDL's audio driver offers, for --list-audio-devices;
// false and the reason when there is no audio system.
bool audioDeviceNames(std::vector<std::string>& names, std::string& reason);

} // namespace host::live
