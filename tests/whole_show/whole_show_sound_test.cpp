// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show's MIDI part as a capture holds it: midi.mid leaves no note
// hanging, and midi.wav is as loud as the FM chip's audio.wav.
#include "host/app/options.h"
#include "host/sound/part_levels.h"
#include "tests/support/capture_files.h"
#include "tests/support/show_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/songmix/loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

using namespace host;

namespace fs = std::filesystem;

TEST(CaptureSound, TheWholeShowsMidiMidLeavesNoNoteHanging) {
    TempDir dir;
    app::Options options;
    options.noAudio = true;
    ASSERT_EQ(captureShow(dir, options), 0);
    const MidiFile file = parseMidi(readBytes(dir.path() / "out" / "midi.mid"));
    std::map<std::pair<int, int>, int> sounding;
    uint64_t lastNoteOn = 0;
    std::vector<uint8_t> endedAtTheEnd;
    const uint64_t end = file.events.back().time;
    for (const MidiEvent& e : file.events) {
        const int kind = e.bytes[0] & 0xF0;
        const std::pair<int, int> key{e.bytes[0] & 0x0F, e.bytes.size() > 1 ? e.bytes[1] : 0};
        if (kind == 0x90 && e.bytes[2] != 0) {
            ++sounding[key];
            lastNoteOn = e.time;
        } else if (kind == 0x80 || kind == 0x90) {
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

TEST(CaptureSound, TheWholeShowsTwoPartsAreAsLoudAsEachOtherAndMixedLouderThanEither) {
    TempDir dir;
    app::Options options;
    options.sound = app::Sound::Both;
    ASSERT_EQ(captureShow(dir, options), 0);
    const WavFile fm = parseWav(readBytes(dir.path() / "out" / "audio.wav"));
    const WavFile midi = parseWav(readBytes(dir.path() / "out" / "midi.wav"));
    const double fmLufs = songmix::integratedLoudness(fm.samples, 0, fm.samples.size() / 2);
    const double midiLufs = songmix::integratedLoudness(midi.samples, 0, midi.samples.size() / 2);
    // Both heard, as the live host and the video mix them: they add up, at
    // least as loud as the louder part alone (in phase, about 1 LU louder).
    std::vector<int16_t> mixed(fm.samples.size());
    sound::mixBoth(fm.samples.data(), midi.samples.data(), mixed.data(), mixed.size());
    const double bothLufs = songmix::integratedLoudness(mixed, 0, mixed.size() / 2);
    std::printf("integrated loudness over the show: audio.wav %.2f LUFS, midi.wav %.2f LUFS, "
                "both %.2f LUFS\n",
                fmLufs, midiLufs, bothLufs);
    EXPECT_GT(fmLufs, -30.0);
    EXPECT_NEAR(midiLufs, fmLufs, 1.0) << "MidiSynth::OUTPUT_GAIN wants choosing again";
    EXPECT_GE(bothLufs, std::max(fmLufs, midiLufs))
        << "the parts take from each other: MidiSynth::OUTPUT_GAIN's sign wants choosing again";
}
