/*
 * Opens the default SDL playback device and lets its callback pull sound from TickedAudio. Each
 * callback is timed, and the count and the longest time are kept in plain fields with no lock.
 * They therefore belong to the audio thread until stop() has closed the device, after which
 * another thread can read them.
 */
#include "host/live/clock/audio_output.h"

#include <chrono>

std::unique_ptr<AudioOutput> AudioOutput::open(TickedAudio& audio, std::string& reason) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<AudioOutput> output(new AudioOutput(audio));
    SDL_AudioSpec want{};
    want.freq = FmChip::SAMPLE_RATE_HZ;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = CALLBACK_FRAMES;
    want.callback = &AudioOutput::callback;
    want.userdata = output.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the card wants another format.
    output->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (output->device_ == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    output->callbackFrames_ = have.samples;
    // SDL opens a device paused. The callback first runs after this call, when callbackFrames_ is
    // already set.
    SDL_PauseAudioDevice(output->device_, 0);
    return output;
}

AudioOutput::~AudioOutput() {
    stop();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::lost() const {
    // stop() zeroes device_, so a device closed on purpose does not count as lost.
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void AudioOutput::stop() {
    if (device_ != 0) {
        // Waits for a callback in progress.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

const char* AudioOutput::driver() const {
    return SDL_GetCurrentAudioDriver();
}

void AudioOutput::callback(void* self, Uint8* stream, int bytes) {
    auto& output = *static_cast<AudioOutput*>(self);
    const auto start = std::chrono::steady_clock::now();
    // A stereo frame of 16-bit samples is four bytes: 2,048 bytes make 512 frames.
    output.audio_.render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    ++output.callbacks_;
    if (uint64_t(took) > output.longestCallbackNs_) {
        output.longestCallbackNs_ = uint64_t(took);
    }
}
