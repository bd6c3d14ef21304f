// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi_synth.h"

#include "host/app/stderr_silenced.h"
#include "host/files/input_file.h"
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

// A SoundFont is a RIFF file, whose sizes are 32-bit: none is larger.
constexpr uint64_t MOST_SOUNDFONT_BYTES = (uint64_t{4} << 30) + 8;

// The name the synthesizer opens the SoundFont by: the very file checked,
// through its descriptor, so nothing put at the name since is read; the
// name itself where the system has no /proc.
std::string nameToLoad(const files::InputFile& file, const std::string& path) {
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(file.fd());
    return ::access(byDescriptor.c_str(), R_OK) == 0 ? byDescriptor : path;
}

// The synthesizer's complaint, with the file as the user named it.
std::string told(std::string complaint, const std::string& loaded, const std::string& path) {
    for (std::size_t at = complaint.find(loaded); at != std::string::npos && loaded != path;
         at = complaint.find(loaded, at + path.size())) {
        complaint.replace(at, loaded.size(), path);
    }
    return complaint;
}

int16_t toSample(float value) {
    const float scaled = std::nearbyint(value * MidiSynth::OUTPUT_GAIN * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

void keepOneThreadParallel(); // one_thread_parallel.cpp

MidiSynth::MidiSynth() = default;

std::unique_ptr<MidiSynth> MidiSynth::open(const std::string& soundfont, uint32_t rateHz,
                                           std::string& reason) {
    // Opened without blocking and only as a regular file: a FIFO there
    // would hold the start for ever, a device would never end.
    files::InputFile file;
    std::string why;
    if (!file.open(soundfont, why)) {
        reason = "cannot read the soundfont " + soundfont + ": " + why;
        return nullptr;
    }
    if (file.size() > MOST_SOUNDFONT_BYTES) {
        reason = "cannot read the soundfont " + soundfont + ": it is larger than " +
                 files::sizeText(MOST_SOUNDFONT_BYTES - 8) + ", the most a SoundFont holds";
        return nullptr;
    }
    const std::string loaded = nameToLoad(file, soundfont);
    keepOneThreadParallel();
    std::lock_guard lock(logMutex);
    quietLog();
    app::StderrSilenced quiet; // the SoundFont loaders' complaints: ours is the line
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
    if (fluid_is_soundfont(loaded.c_str()) == 0) {
        reason = "the synthesizer refused the soundfont " + soundfont + ": not a SoundFont file";
        return nullptr;
    }
    lastError.clear();
    if (fluid_synth_sfload(synth->synth_, loaded.c_str(), 1) == FLUID_FAILED) {
        reason = "the synthesizer refused the soundfont " + soundfont + ": " +
                 (lastError.empty() ? std::string("it could not be loaded")
                                    : told(lastError, loaded, soundfont));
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
