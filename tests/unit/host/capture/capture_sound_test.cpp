// SPDX-License-Identifier: GPL-2.0-or-later
// What a capture with the MIDI part heard holds: midi.wav beside audio.wav,
// alike in format and length, its notes starting with the FM chip's key-ons
// (within the synthesizer's block), and the video carrying the sound heard.
// (The whole show's MIDI part: whole_show/whole_show_sound_test.cpp.)
#include "clock/frame_clock.h"
#include "host/capture/capture_host.h"
#include "host/capture/video/ffmpeg_process.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi_synth.h"
#include "host/sound/part_levels.h"
#include "host/sound/sound_source.h"
#include "platform/pc.h"
#include "tests/support/capture_files.h"
#include "tests/support/child_process.h"
#include "tests/support/stand_in_steps.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace host;

namespace fs = std::filesystem;

namespace {

// Eight piano notes (E4) far apart, each at a tick of its own phase in the
// synthesizer's blocks, played on the FM chip and as MIDI in the same tick.
constexpr int NOTES = 8;
constexpr uint64_t noteTick(int k) {
    return 20 + 137 * uint64_t(k);
}
constexpr uint64_t NOTE_TICKS = 30;
constexpr uint32_t FRAMES = (noteTick(NOTES) + 150) / 2;
constexpr uint8_t NOTE = 64; // block 4, F-number 432 on the chip

// Where each note's tick begins, worked out by hand: sample
// floor(n x 19,886 x rate / 1,193,182) of opl.vgm (44.1 kHz) and of the two
// wavs (48 kHz).
struct NoteStart {
    uint64_t tick, vgm, wav;
};
constexpr NoteStart NOTE_STARTS[NOTES] = {
    {20, 14699, 15999},    {157, 115392, 125597}, {294, 216086, 235195}, {431, 316779, 344793},
    {568, 417472, 454391}, {705, 518165, 563989}, {842, 618858, 673587}, {979, 719551, 783185}};

uint64_t ticks = 0;
uint32_t framesToRun = FRAMES;

void timer() {
    ++ticks;
    for (int k = 0; k < NOTES; ++k) {
        if (ticks == noteTick(k)) {
            stand_in::oplWrite(0xA0, 432 & 0xFF);
            stand_in::oplWrite(0xB0, 0x20 | 4 << 2 | 432 >> 8);
            stand_in::midiBytes({0x90, NOTE, 0x7F});
        } else if (ticks == noteTick(k) + NOTE_TICKS) {
            stand_in::oplWrite(0xB0, 4 << 2 | 432 >> 8);
            stand_in::midiBytes({0x80, NOTE, 0x7F});
        }
    }
    stand_in::endTick();
}

int notesShow() {
    ticks = 0;
    stand_in::enterShow();
    outPort(0x331, 0x3F); // UART mode
    inPort(0x330);
    stand_in::midiBytes({0xFF, 0xC0, 0x00});
    const uint8_t voice[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F},
                                {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
                                {0x80, 0x00}, {0x83, 0x00}, {0xC0, 0x01}};
    for (const auto& w : voice) {
        stand_in::oplWrite(w[0], w[1]);
    }
    stand_in::startTimer(&timer);
    for (uint32_t f = 0; f < framesToRun; ++f) {
        waitFrame();
    }
    stand_in::stopTimer();
    stand_in::leaveShow();
    return 0;
}

// The first frame from from on whose left channel passes level, or -1.
int64_t onsetFrom(const std::vector<int16_t>& stereo, uint64_t from, int level) {
    for (std::size_t i = 2 * from; i < stereo.size(); i += 2) {
        if (std::abs(int{stereo[i]}) > level) {
            return int64_t(i / 2);
        }
    }
    return -1;
}

int peakOf(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples) {
        peak = std::max(peak, std::abs(int{s}));
    }
    return peak;
}

constexpr int ONSET_LEVEL = 64;

// How long the piano's E4 takes to pass the onset level when its note-on
// reaches the synthesizer at the very first sample.
int64_t pianoAttackFrames() {
    std::string reason;
    auto synth = sound::MidiSynth::open(sound::DEFAULT_SOUNDFONT, sound::SAMPLE_RATE_HZ, reason);
    EXPECT_TRUE(synth) << reason;
    if (!synth) {
        return 0;
    }
    sound::MidiCutter cutter(*synth);
    for (uint8_t b : {0xC0, 0x00, 0x90, int(NOTE), 0x7F}) {
        cutter.midiByte(b);
    }
    std::vector<int16_t> out(2 * 4096);
    synth->render(out.data(), 4096);
    return onsetFrom(out, 0, ONSET_LEVEL);
}

} // namespace

TEST(CaptureSound, MidiWavsNotesStartWithinABlockOfTheFmKeyOnsInOplVgm) {
    TempDir dir;
    app::Options options;
    options.captureDir = (dir.path() / "out").string();
    options.sound = app::Sound::Both;
    fs::create_directories(options.captureDir);
    ASSERT_EQ(capture::runCapture(options, notesShow), 0);
    const fs::path out = options.captureDir;

    const WavFile fm = parseWav(readBytes(out / "audio.wav"));
    const WavFile midi = parseWav(readBytes(out / "midi.wav"));
    EXPECT_EQ(midi.rate, 48000u);
    EXPECT_EQ(midi.channels, 2u);
    EXPECT_EQ(midi.bits, 16u);
    EXPECT_EQ(midi.samples.size(), fm.samples.size()) << "the same length rule as audio.wav";

    // The key-ons in the register stream, each at its tick's first sample.
    std::vector<uint64_t> keyOns, expected;
    for (const VgmWrite& w : parseVgm(readBytes(out / "opl.vgm")).writes) {
        if (w.reg == 0xB0 && (w.value & 0x20) != 0) {
            keyOns.push_back(w.sample);
        }
    }
    for (int k = 0; k < NOTES; ++k) {
        ASSERT_EQ(NOTE_STARTS[k].tick, noteTick(k));
        expected.push_back(NOTE_STARTS[k].vgm);
    }
    ASSERT_EQ(keyOns, expected);

    const int64_t attack = pianoAttackFrames();
    ASSERT_GT(attack, 0);
    int64_t latest = -1;
    for (const NoteStart& note : NOTE_STARTS) {
        SCOPED_TRACE(note.tick);
        const uint64_t keyOn = note.wav;
        ASSERT_EQ(onsetFrom(midi.samples, keyOn - 2000, ONSET_LEVEL),
                  onsetFrom(midi.samples, keyOn, ONSET_LEVEL))
            << "quiet before the note";
        const int64_t late = onsetFrom(midi.samples, keyOn, ONSET_LEVEL) - int64_t(keyOn) - attack;
        EXPECT_GE(late, 0);
        EXPECT_LT(late, int64_t{sound::MidiSynth::BLOCK_FRAMES});
        latest = std::max(latest, late);
    }
    std::printf("midi.wav's onsets: at most %lld samples after opl.vgm's key-ons "
                "(past the piano's own %lld-sample attack)\n",
                static_cast<long long>(latest), static_cast<long long>(attack));
}

TEST(CaptureSound, AVolumeScalesItsOwnPartsFileAndNothingElse) {
    // Without a volume each file holds its part exactly as rendered; a
    // volume scales that part's file, and the other file and the streams
    // stay as they were.
    const auto capture = [](double fm, double midi) {
        TempDir dir;
        app::Options options;
        options.captureDir = (dir.path() / "out").string();
        options.sound = app::Sound::Both;
        options.volumeFm = fm;
        options.volumeMidi = midi;
        fs::create_directories(options.captureDir);
        EXPECT_EQ(capture::runCapture(options, notesShow), 0);
        const fs::path out = options.captureDir;
        return std::array<std::vector<uint8_t>, 4>{
            readBytes(out / "audio.wav"), readBytes(out / "midi.wav"), readBytes(out / "opl.vgm"),
            readBytes(out / "midi.mid")};
    };
    const auto plain = capture(1.0, 1.0);
    const auto fmHalf = capture(0.5, 1.0);
    const auto midiQuieter = capture(1.0, 0.25);
    const auto scaled = [](const std::vector<uint8_t>& wav, double gain) {
        std::vector<int16_t> samples = parseWav(wav).samples;
        sound::PartLevel(gain).apply(samples.data(), samples.size());
        return samples;
    };
    EXPECT_GT(peakOf(parseWav(plain[0]).samples), 1000);
    EXPECT_GT(peakOf(parseWav(plain[1]).samples), 1000);
    EXPECT_EQ(parseWav(fmHalf[0]).samples, scaled(plain[0], 0.5));
    EXPECT_EQ(fmHalf[1], plain[1]);
    EXPECT_EQ(midiQuieter[0], plain[0]);
    EXPECT_EQ(parseWav(midiQuieter[1]).samples, scaled(plain[1], 0.25));
    for (const auto* other : {&fmHalf, &midiQuieter}) {
        EXPECT_EQ((*other)[2], plain[2]) << "opl.vgm";
        EXPECT_EQ((*other)[3], plain[3]) << "midi.mid";
    }
}

TEST(CaptureSound, TheVideoCarriesWhatSoundNames) {
    if (capture::FfmpegProcess::findOnPath("ffmpeg").empty() ||
        capture::FfmpegProcess::findOnPath("ffprobe").empty()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    for (app::Sound sound : {app::Sound::Midi, app::Sound::Both}) {
        SCOPED_TRACE(sound == app::Sound::Midi ? "midi" : "both");
        TempDir dir;
        app::Options options;
        options.captureDir = (dir.path() / "out").string();
        options.videoFile = (dir.path() / "show.mp4").string();
        options.sound = sound;
        fs::create_directories(options.captureDir);
        framesToRun = 30; // a second: the first note
        const int code = capture::runCapture(options, notesShow);
        framesToRun = FRAMES;
        ASSERT_EQ(code, 0);
        // audio.wav is the FM chip's, whatever is heard; midi.wav beside it.
        EXPECT_TRUE(fs::exists(fs::path(options.captureDir) / "audio.wav"));
        EXPECT_TRUE(fs::exists(fs::path(options.captureDir) / "midi.wav"));
        // The video's sound, decoded: as long as the capture's and not silent.
        const ProgramRun decoded =
            runProgram({"ffmpeg", "-v", "error", "-i", options.videoFile, "-map", "0:a:0", "-f",
                        "s16le", "-ac", "2", "-ar", "48000", "-"});
        ASSERT_EQ(decoded.status, 0) << decoded.errors;
        std::vector<int16_t> samples(decoded.output.size() / 2);
        std::memcpy(samples.data(), decoded.output.data(), samples.size() * 2);
        const WavFile midi = parseWav(readBytes(fs::path(options.captureDir) / "midi.wav"));
        EXPECT_NEAR(double(samples.size()), double(midi.samples.size()), 2 * 2048.0);
        int peak = 0;
        for (int16_t s : samples) {
            peak = std::max(peak, std::abs(int{s}));
        }
        EXPECT_GT(peak, 1000);
        // Nearer the file (or the mix) it should carry than the other sound.
        const WavFile fm = parseWav(readBytes(fs::path(options.captureDir) / "audio.wav"));
        auto distance = [&](auto reference) {
            double sum = 0;
            const std::size_t n = std::min(samples.size(), midi.samples.size());
            for (std::size_t i = 0; i < n; ++i) {
                const double d = double(samples[i]) - reference(i);
                sum += d * d;
            }
            return sum;
        };
        const double toMidi = distance([&](std::size_t i) { return double(midi.samples[i]); });
        const double toFm = distance([&](std::size_t i) { return double(fm.samples[i]); });
        // The live host's rule, which the video follows.
        std::vector<int16_t> mixed(fm.samples.size());
        sound::mixBoth(fm.samples.data(), midi.samples.data(), mixed.data(), mixed.size());
        const double toMix = distance([&](std::size_t i) { return double(mixed[i]); });
        if (sound == app::Sound::Midi) {
            EXPECT_LT(toMidi * 4, toFm);
        } else {
            EXPECT_LT(toMix * 4, toFm);
            EXPECT_LT(toMix * 4, toMidi);
        }
    }
}
