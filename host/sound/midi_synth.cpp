// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi_synth.h"

#include "host/sound/fm_tuning.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace host::sound {

namespace {

constexpr int TUNING_BANK = 0;
constexpr int TUNING_PROGRAM = 0;
constexpr int CHANNELS = 16;
constexpr int CHANNEL_VOLUME = 7;
constexpr uint8_t SYSTEM_RESET = 0xFF;

// FluidSynth reports through a global log; its errors become our one line
// and nothing reaches the terminal on its own. Opening is the only time
// anything is logged that matters, and it happens on one thread at a time.
std::mutex logMutex;
std::string lastError;

void keepError(int level, const char* message, void*) {
    if (level <= FLUID_ERR && message != nullptr) {
        lastError = message;
    }
}

void quietLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, keepError, nullptr);
        }
    });
}

// Whether path can be opened for reading: the reason if not.
bool readable(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
}

// The SoundFont loaders' libraries write some complaints straight to the
// terminal; while the synthesizer starts and loads, standard error goes
// nowhere, and what went wrong is told in our one line.
class StderrSilenced {
  public:
    StderrSilenced() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~StderrSilenced() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    StderrSilenced(const StderrSilenced&) = delete;
    StderrSilenced& operator=(const StderrSilenced&) = delete;

  private:
    int saved_;
};

int16_t toSample(float value) {
    const float scaled = std::nearbyint(value * MidiSynth::OUTPUT_GAIN * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

void keepOneThreadParallel(); // one_thread_parallel.cpp

MidiSynth::MidiSynth() = default;

std::unique_ptr<MidiSynth> MidiSynth::open(const std::string& soundfont, uint32_t rateHz,
                                           std::string& reason) {
    std::string why;
    if (!readable(soundfont, why)) {
        reason = "cannot read the soundfont " + soundfont + ": " + why;
        return nullptr;
    }
    keepOneThreadParallel();
    std::lock_guard lock(logMutex);
    quietLog();
    StderrSilenced quiet;
    lastError.clear();
    std::unique_ptr<MidiSynth> synth(new MidiSynth());
    synth->settings_ = new_fluid_settings();
    fluid_settings_t* settings = synth->settings_;
    if (settings == nullptr) {
        reason = "the synthesizer could not start";
        return nullptr;
    }
    // Fixed settings, one thread, no audio or MIDI drivers of its own: the
    // same samples everywhere.
    fluid_settings_setnum(settings, "synth.sample-rate", rateHz);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    fluid_settings_setnum(settings, "synth.gain", 1.0);
    fluid_settings_setint(settings, "synth.verbose", 0);
    synth->synth_ = new_fluid_synth(settings);
    if (synth->synth_ == nullptr) {
        reason = "the synthesizer could not start" + (lastError.empty() ? "" : ": " + lastError);
        return nullptr;
    }
    if (fluid_is_soundfont(soundfont.c_str()) == 0) {
        reason = "the synthesizer refused the soundfont " + soundfont + ": not a SoundFont file";
        return nullptr;
    }
    lastError.clear();
    if (fluid_synth_sfload(synth->synth_, soundfont.c_str(), 1) == FLUID_FAILED) {
        reason = "the synthesizer refused the soundfont " + soundfont + ": " +
                 (lastError.empty() ? std::string("it could not be loaded") : lastError);
        return nullptr;
    }
    const std::array<double, 12> cents = heardTuningCents(rateHz);
    if (fluid_synth_activate_octave_tuning(synth->synth_, TUNING_BANK, TUNING_PROGRAM, "FM chip",
                                           cents.data(), 0) != FLUID_OK) {
        reason = "the synthesizer could not be tuned";
        return nullptr;
    }
    synth->prepareChannels();
    return synth;
}

MidiSynth::~MidiSynth() {
    if (synth_ != nullptr) {
        delete_fluid_synth(synth_);
    }
    if (settings_ != nullptr) {
        delete_fluid_settings(settings_);
    }
}

void MidiSynth::prepareChannels() {
    for (int channel = 0; channel < CHANNELS; ++channel) {
        fluid_synth_activate_tuning(synth_, channel, TUNING_BANK, TUNING_PROGRAM, 1);
        fluid_synth_cc(synth_, channel, CHANNEL_VOLUME, CHANNEL_VOLUMES[channel]);
    }
}

void MidiSynth::midiMessage(MidiMessage bytes) {
    const std::size_t count = bytes.size();
    if (count == 0) {
        return;
    }
    const uint8_t status = bytes[0];
    const int channel = status & 0x0F;
    const int a = count > 1 ? bytes[1] : 0;
    const int b = count > 2 ? bytes[2] : 0;
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth_, channel, a);
        return;
    case 0x90:
        fluid_synth_noteon(synth_, channel, a, b); // velocity 0 is a note-off
        return;
    case 0xA0:
        fluid_synth_key_pressure(synth_, channel, a, b);
        return;
    case 0xB0:
        fluid_synth_cc(synth_, channel, a, b);
        return;
    case 0xC0:
        fluid_synth_program_change(synth_, channel, a);
        return;
    case 0xD0:
        fluid_synth_channel_pressure(synth_, channel, a);
        return;
    case 0xE0:
        fluid_synth_pitch_bend(synth_, channel, a | (b << 7));
        return;
    default:
        break;
    }
    if (status == 0xF0 && count > 2) {
        // Without the F0 and F7 that frame it.
        fluid_synth_sysex(synth_, reinterpret_cast<const char*>(bytes.data() + 1),
                          static_cast<int>(count - 2), nullptr, nullptr, nullptr, 0);
    } else if (status == SYSTEM_RESET) {
        reset();
    }
}

void MidiSynth::render(int16_t* out, uint32_t frames) {
    while (frames > 0) {
        const uint32_t n = std::min(frames, CHUNK_FRAMES);
        float* lr = chunk_.data();
        fluid_synth_write_float(synth_, static_cast<int>(n), lr, 0, 2, lr, 1, 2);
        for (uint32_t i = 0; i < 2 * n; ++i) {
            out[i] = toSample(lr[i]);
        }
        out += 2 * n;
        frames -= n;
    }
}

void MidiSynth::reset() {
    fluid_synth_system_reset(synth_);
    prepareChannels();
}

} // namespace host::sound
