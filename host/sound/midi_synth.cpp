// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi_synth.h"

#include "host/app/stderr_silenced.h"
#include "host/files/input_file.h"
#include "host/sound/fm_tuning.h"
#include "host/sound/midi/midi_bytes.h"
#if !defined(__EMSCRIPTEN__)
#include "host/sound/soundfont_samples.h"
#endif

#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace host::sound {

namespace {

constexpr int TUNING_BANK = 0;
constexpr int TUNING_PROGRAM = 0;
constexpr int CHANNELS = 16;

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

#if !defined(__EMSCRIPTEN__)

// The SoundFont is read through these. The synthesizer reads the file's
// sample data whole, into memory it has just been given; of that data only
// the samples of the programs asked for are read in, and the rest of the
// memory is never touched, so it takes no room (it reads as zeros).
struct SoundfontFile {
    FILE* file = nullptr;
    std::optional<SoundfontSamples> samples;
};

// What the next file opened needs of its sample data, and its path.
const std::string* openingPath = nullptr;
const std::optional<SoundfontSamples>* openingSamples = nullptr;

bool readAt(FILE* file, uint64_t at, uint8_t* to, uint64_t bytes) {
    return bytes == 0 || (::fseeko(file, off_t(at), SEEK_SET) == 0 &&
                          std::fread(to, 1, std::size_t(bytes), file) == bytes);
}

void* openSoundfont(const char* path) {
    FILE* f = std::fopen(path, "rbe");
    if (f == nullptr) {
        return nullptr;
    }
    // The headers come as thousands of small reads.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    auto* file = new SoundfontFile{f, std::nullopt};
    if (openingPath != nullptr && *openingPath == path) {
        file->samples = *openingSamples;
    }
    return file;
}

int readSoundfont(void* buffer, fluid_long_long_t count, void* handle) {
    auto& file = *static_cast<SoundfontFile*>(handle);
    auto* out = static_cast<uint8_t*>(buffer);
    const off_t at = ::ftello(file.file);
    if (at < 0) {
        return FLUID_FAILED;
    }
    const uint64_t first = uint64_t(at), end = first + uint64_t(count);
    if (!file.samples) {
        return std::fread(out, 1, std::size_t(count), file.file) == std::size_t(count)
                   ? FLUID_OK
                   : FLUID_FAILED;
    }
    if (end <= file.samples->dataStart ||
        first >= file.samples->dataStart + file.samples->dataBytes) {
        // In order, from the buffer.
        if (std::fread(out, 1, std::size_t(count), file.file) != std::size_t(count)) {
            return FLUID_FAILED;
        }
        file.samples->patch(first, out, end - first);
        return FLUID_OK;
    }
    // Around the sample data whole; within it, only what is needed.
    const uint64_t dataFirst = std::clamp(file.samples->dataStart, first, end);
    const uint64_t dataEnd =
        std::clamp(file.samples->dataStart + file.samples->dataBytes, dataFirst, end);
    bool ok = readAt(file.file, first, out, dataFirst - first);
    for (const SoundfontSamples::Range& r : file.samples->needed) {
        const uint64_t from = std::max(r.first, dataFirst), to = std::min(r.end, dataEnd);
        if (from < to) {
            ok = ok && readAt(file.file, from, out + (from - first), to - from);
        }
    }
    ok = ok && readAt(file.file, dataEnd, out + (dataEnd - first), end - dataEnd) &&
         ::fseeko(file.file, off_t(end), SEEK_SET) == 0;
    return ok ? FLUID_OK : FLUID_FAILED;
}

int seekSoundfont(void* handle, fluid_long_long_t offset, int origin) {
    return ::fseeko(static_cast<SoundfontFile*>(handle)->file, off_t(offset), origin) == 0
               ? FLUID_OK
               : FLUID_FAILED;
}

fluid_long_long_t tellSoundfont(void* handle) {
    return ::ftello(static_cast<SoundfontFile*>(handle)->file);
}

int closeSoundfont(void* handle) {
    auto* file = static_cast<SoundfontFile*>(handle);
    const int result = std::fclose(file->file);
    delete file;
    return result == 0 ? FLUID_OK : FLUID_FAILED;
}

#endif

int16_t toSample(float value) {
    const float scaled = std::nearbyint(value * MidiSynth::OUTPUT_GAIN * 32768.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

void keepOneThreadParallel(); // one_thread_parallel.cpp

MidiSynth::MidiSynth() = default;

std::unique_ptr<MidiSynth> MidiSynth::open(const std::string& soundfont, uint32_t rateHz,
                                           std::string& reason,
                                           std::span<const uint8_t> onlyPrograms) {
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
    // same samples everywhere. The sample data is read whole as the file is
    // loaded, never while playing (loading samples as programs are chosen
    // would end each sample at a different point, and the sound would
    // differ); it is not locked in memory, which would make all of it take
    // room.
    fluid_settings_setnum(settings, "synth.sample-rate", rateHz);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
    fluid_settings_setint(settings, "synth.lock-memory", 0);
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
#if defined(__EMSCRIPTEN__)
    // The page's synthesizer reads files whole behind its bridge, and its
    // SoundFont is cut to the tune's samples already (tools/soundfont_cut).
    (void)onlyPrograms;
    lastError.clear();
    const int font = fluid_synth_sfload(synth->synth_, loaded.c_str(), 1);
#else
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (loader == nullptr) {
        reason = "the synthesizer could not start";
        return nullptr;
    }
    fluid_sfloader_set_callbacks(loader, openSoundfont, readSoundfont, seekSoundfont, tellSoundfont,
                                 closeSoundfont);
    fluid_synth_add_sfloader(synth->synth_, loader); // the synthesizer's now, tried first
    // Of the sample data, the programs' (all of it if the file's headers
    // cannot be read that far).
    const std::optional<SoundfontSamples> samples =
        onlyPrograms.empty() ? std::nullopt : soundfontSamples(loaded, onlyPrograms);
    openingPath = &loaded;
    openingSamples = &samples;
    lastError.clear();
    const int font = fluid_synth_sfload(synth->synth_, loaded.c_str(), 1);
    openingPath = nullptr;
    openingSamples = nullptr;
#endif
    if (font == FLUID_FAILED) {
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
        fluid_synth_cc(synth_, channel, midi::CHANNEL_VOLUME, CHANNEL_VOLUMES[channel]);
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
    } else if (status == midi::SYSTEM_RESET) {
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
