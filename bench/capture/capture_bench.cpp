// SPDX-License-Identifier: GPL-2.0-or-later
// Times the capture host against the FM emulator alone.
//
//   capture_bench fm-alone [--synthetic]
//       runs the show once to collect its chip writes (untimed), then times
//       the emulator rendering the same audio with the writes at the same
//       samples, nothing else: the floor a whole capture is measured against.
//   capture_bench fm-paced SECONDS [--synthetic]
//       the same, paced as the live host's audio callbacks ask for it (the
//       first SECONDS of the audio; 0 for all), timed in processor seconds.
//   capture_bench synth-alone [--synthetic]
//       the built-in synthesizer alone rendering the show's MIDI part, as
//       fm-alone does the chip (the SoundFont's loading untimed).
//   capture_bench both-paced SECONDS [--synthetic]
//       the FM emulator and the synthesizer together, paced as fm-paced.
//   capture_bench capture DIR [--synthetic] [--no-audio] [--video FILE]
//       a whole capture into DIR, as `show --capture DIR` makes it.
//   capture_bench allocations DIR [--synthetic]
//       counts heap allocations (every thread) of two captures of different
//       lengths: the difference is what the extra frames and ticks
//       allocated, and should be 0.
//
// Without --synthetic the show is the real one (run where 8x8.fnt is);
// with it, a stand-in of the show's length and about its load.
#include "bench/capture/synthetic_show.h"
#include "bench/capture/tick_samples.h"
#include "host/capture/capture_host.h"
#include "host/live/ticks/audio_output.h"
#include "host/sound/fm_chip.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi/note_offs_on_reset.h"
#include "host/sound/midi_synth.h"
#include "music/song_data.h"
#include "platform/machine.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"
#include "tests/alloc/allocation_counter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

using namespace host;

namespace {

struct TimedWrite {
    uint64_t tick;
    uint8_t reg, value;
};

class WriteLog : public platform::OplSink {
  public:
    explicit WriteLog(const uint64_t& tick) : tick_(tick) { writes.reserve(1 << 20); }
    void oplWrite(uint8_t reg, uint8_t value) override { writes.push_back({tick_, reg, value}); }
    std::vector<TimedWrite> writes;

  private:
    const uint64_t& tick_;
};

struct TimedMessage {
    uint64_t tick;
    std::vector<uint8_t> bytes;
};

class MessageLog : public sound::MessageSink {
  public:
    explicit MessageLog(const uint64_t& tick) : tick_(tick) { messages.reserve(1 << 16); }
    void midiMessage(sound::MidiMessage message) override {
        messages.push_back({tick_, {message.begin(), message.end()}});
    }
    std::vector<TimedMessage> messages;

  private:
    const uint64_t& tick_;
};

struct ShowAudio {
    std::vector<TimedWrite> writes;
    std::vector<TimedMessage> midi;
    uint64_t ticks = 0;
    uint64_t samples = 0; // up to the end of the last tick
};

// Runs the show once in virtual time for its chip writes and their ticks.
ShowAudio collectWrites(const app::ShowEntry& show) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    platform::VirtualTicks ticks(machine);
    uint64_t tick = 0;
    WriteLog log(tick);
    MessageLog midi(tick);
    // As the sound chain feeds the synthesizer.
    sound::NoteOffsOnReset mend(midi);
    sound::MidiCutter cutter(mend);
    machine.opl().setSink(&log);
    machine.mpu().setSink(&cutter);
    ticks.setTickObserver([&](uint64_t n) { tick = n; });
    resetShow();
    show();
    return {std::move(log.writes), std::move(midi.messages), ticks.ticks(),
            tickSample(ticks.ticks() + 1, AUDIO_RATE_HZ)};
}

std::unique_ptr<sound::MidiSynth> openSynth() {
    std::string reason;
    // As the sound chain opens it for the show.
    auto synth = sound::MidiSynth::open(sound::DEFAULT_SOUNDFONT, AUDIO_RATE_HZ, reason,
                                        songData.midiProgramTable);
    if (!synth) {
        std::fprintf(stderr, "capture_bench: %s\n", reason.c_str());
        std::exit(1);
    }
    return synth;
}

// Renders the FM chip and/or the synthesizer with every input at its sample,
// in blocks of at most blockFrames, mixed as the live host mixes them;
// before each block, wait(first sample of the block).
template <typename Wait>
long renderSound(const ShowAudio& audio, uint64_t end, uint32_t blockFrames, sound::FmChip* fm,
                 sound::MidiSynth* synth, Wait wait) {
    std::vector<int16_t> buffer(2 * blockFrames);
    std::vector<int16_t> synthBuffer(2 * blockFrames);
    uint64_t sample = 0;
    auto renderTo = [&](uint64_t to) {
        while (sample < to) {
            const uint64_t blockEnd = (sample / blockFrames + 1) * blockFrames;
            const uint32_t n = static_cast<uint32_t>(std::min(to, blockEnd) - sample);
            if (sample % blockFrames == 0) {
                wait(sample);
            }
            if (fm != nullptr) {
                fm->render(buffer.data(), n);
            }
            if (synth != nullptr) {
                synth->render(synthBuffer.data(), n);
                for (uint32_t i = 0; i < 2 * n; ++i) {
                    buffer[i] = static_cast<int16_t>(
                        fm != nullptr ? (buffer[i] + synthBuffer[i]) * 181 / 256 : synthBuffer[i]);
                }
            }
            sample += n;
        }
    };
    std::size_t w = 0;
    std::size_t b = 0;
    for (;;) {
        const uint64_t wTick =
            fm != nullptr && w < audio.writes.size() ? audio.writes[w].tick : UINT64_MAX;
        const uint64_t bTick =
            synth != nullptr && b < audio.midi.size() ? audio.midi[b].tick : UINT64_MAX;
        const uint64_t tick = std::min(wTick, bTick);
        if (tick == UINT64_MAX || tickSample(tick, AUDIO_RATE_HZ) >= end) {
            break;
        }
        renderTo(tickSample(tick, AUDIO_RATE_HZ));
        if (wTick <= bTick) {
            fm->oplWrite(audio.writes[w].reg, audio.writes[w].value);
            ++w;
        } else {
            synth->midiMessage(audio.midi[b].bytes);
            ++b;
        }
    }
    renderTo(end);
    long checksum = 0;
    for (int16_t v : buffer) {
        checksum += v;
    }
    return checksum;
}

// The FM chip alone, as renderSound renders it.
template <typename Wait>
long renderShowAudio(const ShowAudio& audio, uint64_t end, uint32_t blockFrames, Wait wait) {
    sound::FmChip chip(AUDIO_RATE_HZ);
    return renderSound(audio, end, blockFrames, &chip, nullptr, wait);
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int synthAlone(const app::ShowEntry& show) {
    const ShowAudio audio = collectWrites(show);
    auto synth = openSynth();
    const auto start = std::chrono::steady_clock::now();
    const long checksum =
        renderSound(audio, audio.samples, 4096, nullptr, synth.get(), [](uint64_t) {});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audioSeconds = static_cast<double>(audio.samples) / AUDIO_RATE_HZ;
    std::printf("synth-alone: %zu MIDI bytes, %.2f s of audio in %.3f s, %.1fx real time "
                "(checksum %ld)\n",
                audio.midi.size(), audioSeconds, seconds, audioSeconds / seconds, checksum);
    std::printf("seconds %.6f\n", seconds);
    return 0;
}

// Both sounds paced as the live host's callbacks ask for them.
int bothPaced(const app::ShowEntry& show, double seconds) {
    const ShowAudio audio = collectWrites(show);
    auto synth = openSynth();
    sound::FmChip chip(AUDIO_RATE_HZ);
    const uint64_t end =
        seconds > 0
            ? std::min<uint64_t>(audio.samples, static_cast<uint64_t>(seconds * AUDIO_RATE_HZ))
            : audio.samples;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadSeconds();
    const long checksum = renderSound(
        audio, end, live::AudioOutput::CALLBACK_FRAMES, &chip, synth.get(), [&](uint64_t sample) {
            std::this_thread::sleep_until(
                start + std::chrono::nanoseconds(sample * 1'000'000'000 / AUDIO_RATE_HZ));
        });
    const double cpu = threadSeconds() - cpuStart;
    const double audioSeconds = static_cast<double>(end) / AUDIO_RATE_HZ;
    std::printf("both-paced: %.2f s of audio, %.3f s of processor time: %.2f%% of a core "
                "(checksum %ld)\n",
                audioSeconds, cpu, 100 * cpu / audioSeconds, checksum);
    std::printf("seconds %.6f\n", cpu);
    std::printf("audio %.6f\n", audioSeconds);
    return 0;
}

int fmAlone(const app::ShowEntry& show) {
    const ShowAudio audio = collectWrites(show);
    const auto start = std::chrono::steady_clock::now();
    const long checksum = renderShowAudio(audio, audio.samples, 4096, [](uint64_t) {});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double audioSeconds = static_cast<double>(audio.samples) / AUDIO_RATE_HZ;
    std::printf("fm-alone: %llu ticks, %zu writes, %llu samples (%.2f s of audio) in %.3f s, "
                "%.1fx real time (checksum %ld)\n",
                static_cast<unsigned long long>(audio.ticks), audio.writes.size(),
                static_cast<unsigned long long>(audio.samples), audioSeconds, seconds,
                audioSeconds / seconds, checksum);
    std::printf("seconds %.6f\n", seconds);
    return 0;
}

// The emulator as the live host drives it: a callback's worth of samples
// at a time, each when a sound card would ask for it, so its processor time
// includes what waking up every few milliseconds costs it.
int fmPaced(const app::ShowEntry& show, double seconds) {
    const ShowAudio audio = collectWrites(show);
    const uint64_t end =
        seconds > 0
            ? std::min<uint64_t>(audio.samples, static_cast<uint64_t>(seconds * AUDIO_RATE_HZ))
            : audio.samples;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadSeconds();
    const long checksum =
        renderShowAudio(audio, end, live::AudioOutput::CALLBACK_FRAMES, [&](uint64_t sample) {
            std::this_thread::sleep_until(
                start + std::chrono::nanoseconds(sample * 1'000'000'000 / AUDIO_RATE_HZ));
        });
    const double cpu = threadSeconds() - cpuStart;
    const double audioSeconds = static_cast<double>(end) / AUDIO_RATE_HZ;
    std::printf("fm-paced: %.2f s of audio in blocks of %u, %.3f s of processor time: %.2f%% of a "
                "core (checksum %ld)\n",
                audioSeconds, static_cast<unsigned>(live::AudioOutput::CALLBACK_FRAMES), cpu,
                100 * cpu / audioSeconds, checksum);
    std::printf("seconds %.6f\n", cpu);
    std::printf("audio %.6f\n", audioSeconds);
    return 0;
}

int captureRun(const std::string& dir, bool noAudio, app::Sound sound, const std::string& video,
               const app::ShowEntry& show) {
    app::Options options;
    options.captureDir = dir;
    options.noAudio = noAudio;
    options.sound = sound;
    options.videoFile = video;
    const auto start = std::chrono::steady_clock::now();
    const int code = capture::runCapture(options, show);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("capture%s: exit code %d in %.3f s\n", noAudio ? " --no-audio" : "", code, seconds);
    std::printf("seconds %.6f\n", seconds);
    return code;
}

int countAllocations(const std::string& dir, bool synthetic) {
    // The first run also pays for what a process sets up once; then a short
    // run and a long one. The real show is cut short by Esc at frame 500.
    uint64_t counts[3] = {};
    uint32_t framesRun[3] = {};
    for (int i = 0; i < 3; ++i) {
        app::Options options;
        options.captureDir = dir;
        const bool shortRun = i < 2;
        if (!synthetic && shortRun) {
            options.keys = {{500, 0x01}};
        }
        const unsigned n = shortRun ? 500 : SHOW_FRAMES_WITHOUT_KEYS;
        const app::ShowEntry show =
            synthetic ? app::ShowEntry([n] { return syntheticShow(n); }) : app::ShowEntry(showMain);
        const uint64_t before = alloc_count::everyThread();
        capture::runCapture(options, show);
        counts[i] = alloc_count::everyThread() - before;
        std::FILE* json = std::fopen((dir + "/capture.json").c_str(), "r");
        if (json == nullptr || std::fscanf(json, " { \"frames\": %u", &framesRun[i]) != 1) {
            std::fprintf(stderr, "capture_bench: no capture.json in %s\n", dir.c_str());
            return 1;
        }
        std::fclose(json);
    }
    const long long more = static_cast<long long>(counts[2]) - static_cast<long long>(counts[1]);
    std::printf("allocations: %llu for %u frames, %llu for %u frames: %lld for %u more frames "
                "(goal: none; a key event in the short run may allocate)\n",
                static_cast<unsigned long long>(counts[1]), framesRun[1],
                static_cast<unsigned long long>(counts[2]), framesRun[2], more,
                framesRun[2] - framesRun[1]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bool synthetic = false;
    bool noAudio = false;
    app::Sound sound = app::Sound::Fm;
    std::string video;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--video") == 0 && i + 1 < argc) {
            video = argv[++i];
        } else if (std::strcmp(argv[i], "--synthetic") == 0) {
            synthetic = true;
        } else if (std::strcmp(argv[i], "--no-audio") == 0) {
            noAudio = true;
        } else if (std::strcmp(argv[i], "--both") == 0) {
            sound = app::Sound::Both;
        } else {
            words.emplace_back(argv[i]);
        }
    }
    const app::ShowEntry show =
        synthetic ? app::ShowEntry([] { return syntheticShow(); }) : app::ShowEntry(showMain);
    if (words.size() == 1 && words[0] == "fm-alone") {
        return fmAlone(show);
    }
    if (words.size() == 2 && words[0] == "fm-paced") {
        return fmPaced(show, std::atof(words[1].c_str()));
    }
    if (words.size() == 2 && words[0] == "allocations") {
        return countAllocations(words[1], synthetic);
    }
    if (words.size() == 2 && words[0] == "capture") {
        return captureRun(words[1], noAudio, sound, video, show);
    }
    if (words.size() == 1 && words[0] == "synth-alone") {
        return synthAlone(show);
    }
    if (words.size() == 2 && words[0] == "both-paced") {
        return bothPaced(show, std::atof(words[1].c_str()));
    }
    std::fprintf(
        stderr,
        "usage: capture_bench fm-alone [--synthetic]\n"
        "       capture_bench fm-paced SECONDS [--synthetic]\n"
        "       capture_bench synth-alone [--synthetic]\n"
        "       capture_bench both-paced SECONDS [--synthetic]\n"
        "       capture_bench capture DIR [--synthetic] [--no-audio] [--both] [--video FILE]\n"
        "       capture_bench allocations DIR [--synthetic]\n");
    return 64;
}
