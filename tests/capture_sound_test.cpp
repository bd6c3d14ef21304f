// SPDX-License-Identifier: GPL-2.0-or-later
// What a capture with the MIDI part heard holds: midi.wav beside audio.wav,
// alike in format and length, its notes starting with the FM chip's key-ons
// (within the synthesizer's block); and midi.mid leaves no note hanging.
#include "clock/frame_clock.h"
#include "host/capture/capture_host.h"
#include "host/capture/video/ffmpeg_process.h"
#include "host/capture/video/video_encoder.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi_synth.h"
#include "platform/pc.h"
#include "show/show.h"
#include "tests/support/capture_files.h"
#include "tests/support/stand_in_steps.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tick_samples.h"
#include "tools/songmix/loudness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

using namespace host;

namespace fs = std::filesystem;

namespace {

// Eight piano notes (E4) far apart, each at a tick of its own phase in the
// synthesizer's blocks, played on the FM chip and as MIDI in the same tick.
constexpr int NOTES = 8;
// The notes fall at ticks 20, 157, 294 and so on up to 979 for k = 7.
constexpr uint64_t noteTick(int k) {
    return 20 + 137 * uint64_t(k);
}
// Half a second at about 60 ticks a second, and well under the 137 ticks between notes, so a note
// has been released for 107 ticks before the next begins and its tail can fade below the onset
// level.
constexpr uint64_t NOTE_TICKS = 30;
// Two ticks make one frame: (20 + 137 * 8 + 150) / 2 = 633 frames, or 1266 ticks, which leaves
// room after the last release at tick 1009.
constexpr uint32_t FRAMES = (noteTick(NOTES) + 150) / 2;
constexpr uint8_t NOTE = 64; // block 4, F-number 432 on the chip

// Counted by timer() and set back to 0 by notesShow(), so that every run plays its notes at the
// same ticks.
uint64_t ticks = 0;
// notesShow() takes no arguments, so a test that wants a shorter run changes this and must put it
// back for the tests after it.
uint32_t framesToRun = FRAMES;

// Counts first and compares afterwards, so the first call is tick 1. Both parts get their note in
// the same call, which is what lets the test measure one against the other.
void timer() {
    ++ticks;
    for (int k = 0; k < NOTES; ++k) {
        if (ticks == noteTick(k)) {
            // The F-number's low eight bits go to A0; B0 takes the key-on bit 0x20, the block and
            // the top two bits. 432 is 0x1B0, so the writes are B0 and then 0x20 | 0x10 | 0x01 =
            // 0x31.
            stand_in::oplWrite(0xA0, 432 & 0xFF);
            stand_in::oplWrite(0xB0, 0x20 | 4 << 2 | 432 >> 8);
            stand_in::midiBytes({0x90, NOTE, 0x7F});
        } else if (ticks == noteTick(k) + NOTE_TICKS) {
            // The same block and F-number without bit 0x20, 0x11 in all, so only the key changes
            // and not the pitch.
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
    // Takes the byte with which the MIDI interface acknowledges the command; its value is not
    // checked.
    inPort(0x330);
    // A System Reset, then program 0, the piano, on channel 0. pianoAttackFrames() picks the same
    // program, as its measure holds for that sound only.
    stand_in::midiBytes({0xFF, 0xC0, 0x00});
    // Register and value pairs for channel 0. The modulator is turned down as far as it goes (40 =
    // 3F) and the carrier is at full level (43 = 00), so close to a plain sine is heard.
    const uint8_t voice[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F},
                                {0x43, 0x00}, {0x60, 0xF0}, {0x63, 0xF0},
                                {0x80, 0x00}, {0x83, 0x00}, {0xC0, 0x01}};
    for (const auto& w : voice) {
        stand_in::oplWrite(w[0], w[1]);
    }
    // Started only once the voice is set, so that no key-on can meet a half-programmed channel.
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
    // The samples are interleaved, so frame n's left sample is at 2 * n and a step of 2 stays on
    // the left channel. Each sample is widened to int because the magnitude of -32768 does not fit
    // in 16 bits. The result counts from the start of the sound, not from the frame given.
    for (std::size_t i = 2 * from; i < stereo.size(); i += 2) {
        if (std::abs(int{stereo[i]}) > level) {
            return int64_t(i / 2);
        }
    }
    return -1;
}

// The same level serves for the lone piano note and for the capture, so the time the sound takes
// to rise to it cancels out when the two are subtracted.
constexpr int ONSET_LEVEL = 64;

// How long the piano's E4 takes to pass the onset level when its note-on
// reaches the synthesizer at the very first sample.
int64_t pianoAttackFrames() {
    std::string reason;
    auto synth = sound::MidiSynth::open(sound::DEFAULT_SOUNDFONT, AUDIO_RATE_HZ, reason);
    // ASSERT_TRUE returns without a value and so cannot be used in a function that returns one.
    // The 0 returned below makes the caller's own check on the attack stop the test.
    EXPECT_TRUE(synth) << reason;
    if (!synth) {
        return 0;
    }
    sound::MidiCutter cutter(*synth);
    // NOTE is cast to int because a braced list in a range-for must have elements of one type. All
    // the bytes go in before anything is rendered, so the note-on takes effect at sample 0.
    for (uint8_t b : {0xC0, 0x00, 0x90, int(NOTE), 0x7F}) {
        cutter.midiByte(b);
    }
    // 4096 stereo frames, about 85 ms at 48 kHz. A note that had not passed the level by then
    // would give -1, which the caller refuses.
    std::vector<int16_t> out(2 * 4096);
    synth->render(out.data(), 4096);
    return onsetFrom(out, 0, ONSET_LEVEL);
}

} // namespace

// Takes the key-on times from opl.vgm, turns each into a frame of midi.wav by way of its tick, and
// looks for the piano's onset there. What remains after the piano's own attack is the delay the
// synthesizer's blocks add.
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

    // Key-ons in the register stream, and the tick each was written in.
    const VgmFile vgm = parseVgm(readBytes(out / "opl.vgm"));
    std::vector<uint64_t> keyOnTicks;
    for (const VgmWrite& w : vgm.writes) {
        // Every note is on channel 0, so B0 is the only register to look at; bit 0x20 tells the
        // key-on's 0x31 from the key-off's 0x11.
        if (w.reg == 0xB0 && (w.value & 0x20) != 0) {
            uint64_t n = 0;
            // Stops at the first tick whose sample is not before the write's. The check after the
            // loop then demands an exact match, so a write between two ticks is not passed off as
            // the later one.
            while (tickSample(n, VGM_RATE_HZ) < w.sample) {
                ++n;
            }
            ASSERT_EQ(tickSample(n, VGM_RATE_HZ), w.sample) << "a key-on off its tick's sample";
            keyOnTicks.push_back(n);
        }
    }
    ASSERT_EQ(keyOnTicks.size(), std::size_t{NOTES});

    const int64_t attack = pianoAttackFrames();
    ASSERT_GT(attack, 0);
    int64_t latest = -1;
    for (uint64_t tick : keyOnTicks) {
        SCOPED_TRACE(tick);
        const uint64_t keyOn = tickSample(tick, AUDIO_RATE_HZ);
        // A search begun 2000 frames early finds the same onset only if nothing passes the level
        // in those 2000 frames, the previous note's tail included. The first key-on, at tick 20,
        // is near frame 16,000, so the unsigned subtraction cannot wrap.
        ASSERT_EQ(onsetFrom(midi.samples, keyOn - 2000, ONSET_LEVEL),
                  onsetFrom(midi.samples, keyOn, ONSET_LEVEL))
            << "quiet before the note";
        // With a key-on at frame 15,999, an attack of 100 and an onset at 16,120, the note would
        // be 21 frames late. An onset that is never found is -1 and makes this negative, which
        // fails the next check.
        const int64_t late = onsetFrom(midi.samples, keyOn, ONSET_LEVEL) - int64_t(keyOn) - attack;
        EXPECT_GE(late, 0);
        EXPECT_LT(late, int64_t{sound::MidiSynth::BLOCK_FRAMES});
        latest = std::max(latest, late);
    }
    std::printf("midi.wav's onsets: at most %lld samples after opl.vgm's key-ons "
                "(past the piano's own %lld-sample attack)\n",
                static_cast<long long>(latest), static_cast<long long>(attack));
}

TEST(CaptureSound, TheWholeShowsMidiMidLeavesNoNoteHanging) {
    TempDir dir;
    fs::copy_file(fs::path(SOURCE_DIR) / "data" / "8x8.fnt", dir.path() / "8x8.fnt");
    app::Options options;
    options.captureDir = (dir.path() / "out").string();
    // midi.mid has to be written even so, as it is read back below.
    options.noAudio = true;
    fs::create_directories(options.captureDir);
    ASSERT_EQ(capture::runCapture(options, showMain), 0);
    const MidiFile file = parseMidi(readBytes(fs::path(options.captureDir) / "midi.mid"));
    // Counts by channel and note rather than flags, so a note struck twice needs two note-offs.
    std::map<std::pair<int, int>, int> sounding;
    uint64_t lastNoteOn = 0;
    std::vector<uint8_t> endedAtTheEnd;
    const uint64_t end = file.events.back().time;
    for (const MidiEvent& e : file.events) {
        const int kind = e.bytes[0] & 0xF0;
        // A message with no data byte gets note 0 here, which does no harm: the key is used for
        // note messages only.
        const std::pair<int, int> key{e.bytes[0] & 0x0F, e.bytes.size() > 1 ? e.bytes[1] : 0};
        // In MIDI a note-on with velocity 0 is a note-off, so it falls through to the branch
        // below.
        if (kind == 0x90 && e.bytes[2] != 0) {
            ++sounding[key];
            lastNoteOn = e.time;
        } else if (kind == 0x80 || kind == 0x90) {
            // Looking up a pair not met before makes a count of 0, so a stray note-off fails here
            // instead of driving the count negative.
            ASSERT_GT(sounding[key], 0) << "a note-off for a note not sounding";
            --sounding[key];
            if (e.time == end) {
                endedAtTheEnd.push_back(uint8_t(key.first));
            }
        }
    }
    for (const auto& [key, n] : sounding) {
        EXPECT_EQ(n, 0) << "channel " << key.first << " note " << key.second << " hangs";
    }
    EXPECT_LT(lastNoteOn, end);
    // The eight notes still sounding when the show ends, ended at the final
    // System Reset's tick, channel by channel.
    EXPECT_EQ(endedAtTheEnd.size(), 8u);
    EXPECT_TRUE(std::is_sorted(endedAtTheEnd.begin(), endedAtTheEnd.end()));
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
        // Thirty frames are 60 ticks: the note starts at tick 20 and ends at 50, and the second,
        // at 157, is never reached.
        framesToRun = 30; // a second: the first note
        const int code = capture::runCapture(options, notesShow);
        // Put back before the ASSERT, which leaves the test at once on failure and would leave
        // later runs short.
        framesToRun = FRAMES;
        ASSERT_EQ(code, 0);
        // audio.wav is the FM chip's, whatever is heard; midi.wav beside it.
        EXPECT_TRUE(fs::exists(fs::path(options.captureDir) / "audio.wav"));
        EXPECT_TRUE(fs::exists(fs::path(options.captureDir) / "midi.wav"));
        // The video's sound, decoded: as long as the capture's and not silent.
        const std::string decode = "ffmpeg -v error -i " + options.videoFile +
                                   " -map 0:a:0 -f s16le -ac 2 -ar 48000 - 2>/dev/null";
        // ffmpeg writes the first audio stream as bare 16-bit stereo at 48 kHz, the layout of the
        // WAV samples, so the two can be compared index by index.
        FILE* pipe = popen(decode.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<int16_t> samples;
        int16_t block[4096];
        while (const std::size_t n = fread(block, sizeof block[0], 4096, pipe)) {
            samples.insert(samples.end(), block, block + n);
        }
        pclose(pipe);
        const WavFile midi = parseWav(readBytes(fs::path(options.captureDir) / "midi.wav"));
        // Both sizes count two samples a frame, so the tolerance is 2048 frames, about 43 ms.
        EXPECT_NEAR(double(samples.size()), double(midi.samples.size()), 2 * 2048.0);
        int peak = 0;
        for (int16_t s : samples) {
            peak = std::max(peak, std::abs(int{s}));
        }
        EXPECT_GT(peak, 1000);
        // Nearer the file (or the mix) it should carry than the other sound.
        const WavFile fm = parseWav(readBytes(fs::path(options.captureDir) / "audio.wav"));
        // The sum of squared differences from a reference given by index. Both WAV files are of
        // one length, so the bound taken from midi.wav holds for audio.wav too.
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
        // Each part is scaled by 0.707, about -3 dB, in the mix: 1000 and 3000 give 2828.
        const double toMix = distance(
            [&](std::size_t i) { return (double(fm.samples[i]) + midi.samples[i]) * 0.707; });
        // The distances are squares, so a factor of 4 means less than half the RMS difference.
        if (sound == app::Sound::Midi) {
            EXPECT_LT(toMidi * 4, toFm);
        } else {
            EXPECT_LT(toMix * 4, toFm);
            EXPECT_LT(toMix * 4, toMidi);
        }
    }
}

TEST(CaptureSound, TheWholeShowsMidiPartIsAsLoudAsItsFmChipWithinOneLu) {
    TempDir dir;
    fs::copy_file(fs::path(SOURCE_DIR) / "data" / "8x8.fnt", dir.path() / "8x8.fnt");
    app::Options options;
    options.captureDir = (dir.path() / "out").string();
    options.sound = app::Sound::Both;
    fs::create_directories(options.captureDir);
    ASSERT_EQ(capture::runCapture(options, showMain), 0);
    const WavFile fm = parseWav(readBytes(fs::path(options.captureDir) / "audio.wav"));
    const WavFile midi = parseWav(readBytes(fs::path(options.captureDir) / "midi.wav"));
    // The range is given in stereo frames, hence half the number of samples.
    const double fmLufs = songmix::integratedLoudness(fm.samples, 0, fm.samples.size() / 2);
    const double midiLufs = songmix::integratedLoudness(midi.samples, 0, midi.samples.size() / 2);
    std::printf("integrated loudness over the show: audio.wav %.2f LUFS, midi.wav %.2f LUFS\n",
                fmLufs, midiLufs);
    // Without this, two nearly silent files could agree with each other and pass.
    EXPECT_GT(fmLufs, -30.0);
    EXPECT_NEAR(midiLufs, fmLufs, 1.0) << "MidiSynth::OUTPUT_GAIN wants choosing again";
}
