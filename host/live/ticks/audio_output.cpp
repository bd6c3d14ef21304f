// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/ticks/audio_output.h"

#include "host/app/stderr_silenced.h"
#include "host/live/ticks/thread_cpu_time.h"

#include <chrono>
#include <cstring>

namespace host::live {

namespace {

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool audioDeviceNames(std::vector<std::string>& names, std::string& reason) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) {
            names.emplace_back(name);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return true;
}

std::unique_ptr<AudioOutput> AudioOutput::open(TickedAudio& audio, const std::string& device,
                                               uint32_t frames, std::string& reason) {
    // The sound server's client complains on the terminal (a home folder
    // it cannot use, say); what matters is told in our line.
    const app::StderrSilenced quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    // The device named, or the first whose name holds what was given.
    std::string chosen;
    if (!device.empty()) {
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count && chosen.empty(); ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            if (name != nullptr && std::string(name).find(device) != std::string::npos) {
                chosen = name;
            }
        }
        if (chosen.empty()) {
            reason = "no sound device matches \"" + device + "\" (see --list-audio-devices)";
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr;
        }
    }
    std::unique_ptr<AudioOutput> output(new AudioOutput(audio));
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(audio.rateHz());
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(frames != 0 ? frames : CALLBACK_FRAMES);
    want.callback = &AudioOutput::callback;
    want.userdata = output.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the card wants another format.
    output->device_ =
        SDL_OpenAudioDevice(chosen.empty() ? nullptr : chosen.c_str(), 0, &want, &have, 0);
    if (output->device_ == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    output->callbackFrames_ = have.samples;
    output->lastCallbackNs_.store(nowNs(), std::memory_order_relaxed);
    SDL_PauseAudioDevice(output->device_, 0);
    return output;
}

AudioOutput::~AudioOutput() {
    if (abandoned()) {
        return; // quitting the audio system would close the stalled device
    }
    stop();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::abandon() {
    if (device_ == 0 || abandoned()) {
        return;
    }
    // SDL holds this lock around each callback, never while the driver
    // waits, so it is had at once from a stalled device.
    SDL_LockAudioDevice(device_);
    abandoned_.store(true, std::memory_order_release);
    SDL_UnlockAudioDevice(device_);
}

bool AudioOutput::lost() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void AudioOutput::stop() {
    if (device_ != 0 && !abandoned()) {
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
    if (output.abandoned()) {
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    output.lastCallbackNs_.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count(),
        std::memory_order_relaxed);
    const uint64_t cpuStart = threadCpuNanoseconds();
    output.audio_.render(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(bytes) / 4);
    const uint64_t cpu = threadCpuNanoseconds() - cpuStart;
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    ++output.callbacks_;
    if (cpu > output.longestCallbackCpuNs_) {
        output.longestCallbackCpuNs_ = cpu;
    }
    if (uint64_t(took) > output.longestCallbackNs_) {
        output.longestCallbackNs_ = uint64_t(took);
    }
}

} // namespace host::live
