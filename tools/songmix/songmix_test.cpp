// SPDX-License-Identifier: GPL-2.0-or-later
// songmix's measurements on signals and a fixture song whose figures are
// known in advance.
#include "host/app/options.h"
#include "host/capture/capture_host.h"
#include "host/sound/midi_synth.h"
#include "show/show.h"
#include "tests/support/temp_dir.h"
#include "tools/songc/song_compiler.h"
#include "tools/songc/song_source.h"
#include "tools/songmix/lead_on_top.h"
#include "tools/songmix/loudness.h"
#include "tools/songmix/midi_render.h"
#include "tools/songmix/mix_report.h"
#include "tools/songmix/song_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>

using namespace host;

using namespace songmix;

namespace {

// Both channels the same sine, seconds long at the given peak level.
std::vector<int16_t> sine(double hz, double peakDb, double seconds, double phase = 0) {
    const std::size_t frames = static_cast<std::size_t>(seconds * LOUDNESS_RATE_HZ);
    const double amplitude = 32767.0 * std::pow(10.0, peakDb / 20);
    std::vector<int16_t> out(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double x = std::sin(2 * std::numbers::pi * hz * i / LOUDNESS_RATE_HZ + phase);
        out[2 * i] = out[2 * i + 1] = static_cast<int16_t>(std::lround(amplitude * x));
    }
    return out;
}

std::vector<uint8_t> compiledFixture() {
    std::ifstream in(std::string(SOURCE_DIR) + "/tools/songmix/fixtures/levels.txt");
    std::ostringstream text;
    text << in.rdbuf();
    songc::SongSource source;
    songc::CompiledSong song;
    std::vector<songc::Diagnostic> diagnostics;
    EXPECT_TRUE(songc::parseSong(text.str(), "levels.txt", source, diagnostics) &&
                songc::compileSong(source, song, diagnostics));
    for (const songc::Diagnostic& d : diagnostics) {
        ADD_FAILURE() << d.line << ": " << d.message;
    }
    return song.bytes;
}

} // namespace

TEST(SongmixLoudness, SinesMeasureAsTheStandardsSay) {
    // A 997 Hz sine at -20 dBFS in both channels reads -20 LUFS (the
    // standard's calibration), its peak -20 dBTP, its range nothing.
    const Loudness steady = measureLoudness(sine(997, -20, 10));
    EXPECT_NEAR(steady.integratedLufs, -20.0, 0.1);
    EXPECT_NEAR(steady.truePeakDbtp, -20.0, 0.05);
    EXPECT_NEAR(steady.rangeLu, 0.0, 0.1);
    EXPECT_EQ(steady.clippedSamples, 0u);

    // 12 kHz sampled at 45 degrees off its crests: the samples peak 3 dB
    // low, the oversampled signal does not.
    const std::vector<int16_t> high = sine(12000, -6, 2, std::numbers::pi / 4);
    int16_t samplePeak = 0;
    for (int16_t s : high) {
        samplePeak = std::max<int16_t>(samplePeak, static_cast<int16_t>(std::abs(s)));
    }
    EXPECT_NEAR(20 * std::log10(samplePeak / 32768.0), -9.0, 0.1);
    EXPECT_NEAR(measureLoudness(high).truePeakDbtp, -6.0, 0.3);

    // Ten seconds 10 dB apart: a range of about 10 LU.
    std::vector<int16_t> twoLevels = sine(997, -20, 10);
    const std::vector<int16_t> soft = sine(997, -30, 10);
    twoLevels.insert(twoLevels.end(), soft.begin(), soft.end());
    const Loudness steps = measureLoudness(twoLevels);
    EXPECT_NEAR(steps.rangeLu, 10.0, 0.5);
    // The soft half lies within 10 LU of the mean power, so the gate keeps it.
    EXPECT_NEAR(steps.integratedLufs, -20.0 + 10 * std::log10(0.55), 0.1);

    std::vector<int16_t> clipped = sine(997, 0, 1);
    EXPECT_GT(measureLoudness(clipped).clippedSamples, 0u);
}

TEST(SongmixFixture, TracksAloneShareByTheirLevelsAndTheDownbeatIsFound) {
    const std::vector<uint8_t> block = compiledFixture();
    ASSERT_FALSE(block.empty());
    const std::vector<uint16_t> masks = trackChannelMasks(block);
    EXPECT_EQ(masks, (std::vector<uint16_t>{1u << 6, 0, 1u << 5, 1u << 4}));
    EXPECT_EQ(passTicks(block), 480u);

    ShowTimes times;
    times.sceneStarts = {0, 170};
    times.endTick = 300;
    const SongRender render = renderSong(block, times.endTick, masks);
    ASSERT_EQ(render.tracks.size(), 4u);
    EXPECT_EQ(render.mix.size(), 2 * tickSample(times.endTick + 1, RATE_HZ));
    const MixFigures f = measureMix(render, masks, times, 6);

    // A4 from tick 1 to the cut at tick 300; the softer E5 (4.5 dB down)
    // and the bass A2 from tick 161. The K-weighting lifts E5 by about
    // 0.1 dB over A4 and takes about 1.1 dB off A2.
    const auto seconds = [](uint64_t from) {
        return static_cast<double>(tickSample(300, 48000) - tickSample(from, 48000));
    };
    const double lead = seconds(1);
    const double keys = seconds(161) * std::pow(10.0, (-4.5 + 0.1) / 10);
    const double bass = seconds(161) * std::pow(10.0, -1.1 / 10);
    const double total = lead + keys + bass;
    EXPECT_NEAR(f.trackShare[MELODY], lead / total, 0.01);
    EXPECT_NEAR(f.trackShare[TOMS], 0.0, 1e-6);
    EXPECT_NEAR(f.trackShare[KEYS], keys / total, 0.01);
    EXPECT_NEAR(f.trackShare[BASS], bass / total, 0.01);

    // Bass and keys strike at song tick 160, heard at tick 161: nine ticks
    // from the scene's start.
    ASSERT_EQ(f.scenes.size(), 2u);
    EXPECT_EQ(f.scenes[1].downbeat, 161u);
    EXPECT_NEAR(f.scenes[1].distanceMs, 9 * 1000.0 * 19886 / 1193182, 0.05);

    // The last key-on is at tick 161, 139 ticks before the cut; the last
    // second holds A2, A4 and E5: root and fifth of the bass's first note.
    EXPECT_NEAR(f.lastKeyOnBeforeEndS, 139.0 * 19886 / 1193182, 1e-3);
    EXPECT_EQ(f.tonic, 9);
    EXPECT_EQ(f.lastSecondNotes, (std::vector<uint8_t>{45, 69, 76}));
    EXPECT_TRUE(f.tonicChordHeld);
    EXPECT_NEAR(f.lastSecondDropDb, 0.0, 0.5);

    // Played on past the pass, the loop strikes A4 again while nothing keys
    // the held E5 and A2 off: the three sines go on, and the join adds no step.
    MixFigures loop;
    measureLoop(renderSong(block, 480 + 240, {}, false), 480, loop);
    EXPECT_GT(loop.loopEndLufs, -40.0);
    EXPECT_NEAR(loop.loopEndLufs - loop.loopStartLufs, 0.0, 0.2);
}

TEST(SongmixGoals, StrictHoldsEveryGoalButTheTwoRetired) {
    MixFigures good;
    good.mix.integratedLufs = -15.0;
    good.mix.truePeakDbtp = -2.0;
    good.mix.rangeLu = 7.0;
    good.trackShare = {0.30, 0.20, 0.20, 0.30};
    good.attackBurstDb = 20.0;
    good.lastKeyOnBeforeEndS = 2.0;
    good.lastSecondDropDb = 15.0;
    good.scenes.resize(3);
    good.scenes[1].voicing.leadStrokes = 40;
    good.loudnessRiseLu = 2.0;
    good.midiMeasured = true;
    good.midiLufs = -15.5;
    good.midiTrackShare = {0.32, 0.18, 0.18, 0.32};
    good.bothLufs = -14.5;
    ASSERT_TRUE(meetsGoals(good));
    ASSERT_TRUE(meetsRetiredGoals(good));
    struct Case {
        const char* what;
        void (*spoil)(MixFigures&);
        bool goals;   // passes --strict
        bool retired; // meets the retired goals
    };
    const Case cases[] = {
        {"too quiet",
         [](MixFigures& f) {
             f.mix.integratedLufs = -18.5;
             f.midiLufs = -18.5;
         },
         true, false},
        {"a burst", [](MixFigures& f) { f.attackBurstDb = 38.0; }, true, false},
        {"too loud",
         [](MixFigures& f) {
             f.mix.integratedLufs = -12.0;
             f.midiLufs = -12.0;
             f.bothLufs = -11.0;
         },
         false, true},
        {"a peak", [](MixFigures& f) { f.mix.truePeakDbtp = -0.5; }, false, true},
        {"flat", [](MixFigures& f) { f.mix.rangeLu = 5.0; }, false, true},
        {"a loud bass",
         [](MixFigures& f) {
             f.trackShare = {0.25, 0.15, 0.15, 0.45};
         },
         false, true},
        {"a quiet tune",
         [](MixFigures& f) {
             f.trackShare = {0.20, 0.20, 0.25, 0.35};
         },
         false, true},
        {"chopped", [](MixFigures& f) { f.lastKeyOnBeforeEndS = 0.1; }, false, true},
        {"a keys note over the lead", [](MixFigures& f) { f.scenes[2].voicing.keysAbove = 1; },
         false, true},
        {"keys on the lead's note", [](MixFigures& f) { f.scenes[1].voicing.keysUnison = 1; },
         false, true},
        {"the bass on the lead", [](MixFigures& f) { f.scenes[1].voicing.bassAtOrAbove = 1; },
         false, true},
        {"a blip", [](MixFigures& f) { f.scenes[0].voicing.loneStrokes = 1; }, false, true},
        {"no rise to the end", [](MixFigures& f) { f.loudnessRiseLu = 1.4; }, false, true},
        {"a MIDI track off its share",
         [](MixFigures& f) {
             f.midiTrackShare = {0.34, 0.18, 0.18, 0.30};
         },
         false, true},
        {"a quiet MIDI part", [](MixFigures& f) { f.midiLufs = -16.1; }, false, true},
        {"a loud MIDI part",
         [](MixFigures& f) {
             f.midiLufs = -13.9;
             f.bothLufs = -13.0;
         },
         false, true},
        {"the parts taking from each other", [](MixFigures& f) { f.bothLufs = -15.6; }, false,
         true},
    };
    for (const Case& c : cases) {
        MixFigures f = good;
        c.spoil(f);
        EXPECT_EQ(meetsGoals(f), c.goals) << c.what;
        EXPECT_EQ(meetsRetiredGoals(f), c.retired) << c.what;
    }
}

TEST(SongmixLeadOnTop, CountsWhatSoundsAgainstEachStrokeOfTheLead) {
    // Lead on channel 6, its echo on 7, keys on 2 and 5, bass on 3.
    const Voices voices{6, 1u << 6 | 1u << 7, 1u << 2 | 1u << 5, 1u << 3};
    const std::vector<KeyOn> keyOns = {
        {100, 2, 57}, {100, 5, 62}, {100, 3, 45}, // keys A3 D4, bass A2
        {100, 6, 65},                             // lead F4: all below it
        {110, 6, 62},                             // D4: keys2's D4 still sounds, a unison
        {120, 5, 67}, {120, 6, 64},               // keys2 G4, struck with the lead's E4: above
        {130, 3, 64}, {130, 6, 69},               // bass E4 under A4; keys below
        {140, 6, 64},                             // E4: the bass's E4 on it, keys2 above
        {200, 7, 50},                             // the echo alone: a blip
        {300, 6, 69},                             // the lead alone, far from the rest
    };
    const LeadOnTop all = leadOnTop(keyOns, voices, 0, 400);
    EXPECT_EQ(all.leadStrokes, 6u);
    EXPECT_EQ(all.keysUnison, 1u);
    EXPECT_EQ(all.keysAbove, 2u);
    EXPECT_EQ(all.bassAtOrAbove, 1u);
    EXPECT_EQ(all.loneStrokes, 2u);
    // Struck for 10 ticks at 100-149 and at 300-309: 60 of 400 ticks heard.
    EXPECT_DOUBLE_EQ(all.leadSilentShare, 340.0 / 400);

    // A range counts only its own strokes, but hears the notes struck before it
    // and the neighbours of its strokes beyond it.
    const LeadOnTop later = leadOnTop(keyOns, voices, 140, 250);
    EXPECT_EQ(later.leadStrokes, 1u);
    EXPECT_EQ(later.keysAbove, 1u);
    EXPECT_EQ(later.bassAtOrAbove, 1u);
    EXPECT_EQ(later.loneStrokes, 1u); // the echo's; the lead's at 140 follows one at 130
    EXPECT_DOUBLE_EQ(later.leadSilentShare, 100.0 / 110);
}

TEST(SongmixCapture, TheMeasuredPartsAreTheCapturesAudioAndMidiWavSampleForSample) {
    // The tool must hear what a capture of the show hears: the same player,
    // emulator, synthesizer, schedule and shutdown, sample for sample.
    TempDir dir;
    host::app::Options options;
    options.captureDir = dir.path().string();
    options.dataDir = std::string(SOURCE_DIR) + "/data";
    options.sound = host::app::Sound::Both;
    ASSERT_EQ(host::capture::runCapture(options, showMain), 0);
    const auto captured = [&](const char* name) {
        std::ifstream wav(dir.path() / name, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(wav)),
                                std::istreambuf_iterator<char>());
        std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
        std::memcpy(samples.data(), bytes.data() + 44, 2 * samples.size());
        return samples;
    };
    const std::vector<int16_t> fm = captured("audio.wav");
    const std::vector<int16_t> midi = captured("midi.wav");
    ASSERT_FALSE(fm.empty());

    std::ifstream song(std::string(SOURCE_DIR) + "/music/song.txt");
    std::ostringstream text;
    text << song.rdbuf();
    std::ifstream fontFile(options.dataDir + "/8x8.fnt", std::ios::binary);
    const std::vector<uint8_t> font((std::istreambuf_iterator<char>(fontFile)),
                                    std::istreambuf_iterator<char>());
    songc::SongSource source;
    songc::CompiledSong compiled;
    std::vector<songc::Diagnostic> diagnostics;
    ASSERT_TRUE(songc::parseSong(text.str(), "song.txt", source, diagnostics) &&
                songc::compileSong(source, compiled, diagnostics));
    ShowTimes times;
    std::string error;
    ASSERT_TRUE(showTimes(font, times, error)) << error;
    EXPECT_EQ(times.sceneStarts.size(), 6u);
    const SongRender render = renderSong(compiled.bytes, times.endTick, {});
    ASSERT_EQ(render.mix.size(), fm.size());
    EXPECT_TRUE(render.mix == fm);
    MidiRender part;
    ASSERT_TRUE(
        renderMidi(compiled.bytes, times.endTick, {}, host::sound::DEFAULT_SOUNDFONT, part, error))
        << error;
    ASSERT_EQ(part.mix.size(), midi.size());
    EXPECT_TRUE(part.mix == midi);
}
