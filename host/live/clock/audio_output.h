// The sound card: an SDL audio device at 48,000 Hz, 16-bit stereo, whose
// callback drives TickedAudio. open() gives nullptr and a one-line reason
// when there is no device to be had.
#pragma once

#include "host/live/clock/ticked_audio.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

class AudioOutput {
  public:
    // Frames per callback: 10.7 ms at 48 kHz, two of them buffered at most.
    static constexpr uint16_t CALLBACK_FRAMES = 512;

    static std::unique_ptr<AudioOutput> open(TickedAudio& audio, std::string& reason);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // True once the device is gone (unplugged, its sound server gone, a
    // write failed): SDL then reports it stopped for good, and its callbacks
    // no longer keep time.
    bool lost() const;
    // Closes the device; the callback has run for the last time on return.
    void stop();

    const char* driver() const;
    uint32_t callbackFrames() const { return callbackFrames_; }
    // After stop(): the longest time one callback took, in seconds of wall time.
    double longestCallbackSeconds() const { return longestCallbackNs_ * 1e-9; }
    uint64_t callbacks() const { return callbacks_; }

  private:
    AudioOutput(TickedAudio& audio) : audio_(audio) {}
    static void callback(void* self, Uint8* stream, int bytes);

    TickedAudio& audio_;
    SDL_AudioDeviceID device_ = 0;
    uint32_t callbackFrames_ = 0;
    uint64_t callbacks_ = 0;
    uint64_t longestCallbackNs_ = 0;
};
