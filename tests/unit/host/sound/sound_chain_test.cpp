// SPDX-License-Identifier: GPL-2.0-or-later
// The one path the PC's music devices feed: the MIDI stream cut once, the
// reset mended, the same whole messages for the synthesizer's input and the
// host's listener; every chip write to the emulator's input and the listener.
// And what the options make of it: a synthesizer only where the MIDI part is
// heard, a missing default SoundFont a warning, a chosen one an error.
#include "host/app/options.h"
#include "host/sound/midi_synth.h"
#include "host/sound/part_levels.h"
#include "host/sound/sound_chain.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <vector>

#include <utility>

#include <algorithm>

using namespace host;

// Opens sound chains with different options and checks both what they carry and what they contain.
// Bytes and register writes go in at midiInput and oplInput and are read back from recorders, or
// rendered as samples from fmSound and synthSound. Opening has three outcomes told apart here: a
// full chain, a chain with fewer parts and a warning, or no chain and an error text. The tests
// that open a real synthesizer need the default SoundFont to be installed.
TEST(SoundChain, EveryListenerTakesTheSameWholeMessagesAndWritesFromOneCut) {
    app::Options options;
    std::string error;
    auto chain = sound::SoundChain::open(options, 48000, error);
    ASSERT_TRUE(chain) << error;
    OplRecorder fmInput, vgm;
    MessageRecorder synthInput, file;
    // The recorders take the places where the emulator and the synthesizer would receive their
    // input, so both ends of each path can be compared.
    chain->routeSources(&fmInput, &synthInput);
    chain->setListeners(&vgm, &file);

    for (uint8_t b : {0x90, 60, 0x7F, 61, 0x7F}) { // the second in running status
        chain->midiInput().midiByte(b);
    }
    // Counted before the reset, to show that the note sent in running status is tracked like the
    // first.
    EXPECT_EQ(chain->sounding().count(), 2u);
    chain->midiInput().midiByte(0xFF);
    using Messages = std::vector<std::vector<uint8_t>>;
    // Five messages come from six bytes: the second note regains its 0x90 status, and the reset
    // brings a note-off for each held note ahead of itself.
    const Messages expected = {
        {0x90, 60, 0x7F}, {0x90, 61, 0x7F}, {0x80, 60, 0x7F}, {0x80, 61, 0x7F}, {0xFF}};
    EXPECT_EQ(file.messages, expected);
    EXPECT_EQ(synthInput.messages, expected);
    EXPECT_EQ(chain->sounding().count(), 0u);

    chain->oplInput().oplWrite(0xA0, 0x41);
    EXPECT_EQ(fmInput.writes, (std::vector<OplWrite>{{0xA0, 0x41}}));
    EXPECT_EQ(vgm.writes, fmInput.writes);

    // Without listeners or routed sources nothing is lost on the way.
    chain->setListeners(nullptr, nullptr);
    // From here both paths end in null pointers, and input must still be accepted.
    chain->routeSources(nullptr, nullptr);
    chain->oplInput().oplWrite(0xB0, 0x32);
    chain->midiInput().midiByte(0xC0);
    chain->midiInput().midiByte(5);
    // The counts stand at 1 write and 5 messages, so the recorders were really let go and did not
    // receive the later input.
    EXPECT_EQ(vgm.writes.size(), 1u);
    EXPECT_EQ(file.messages.size(), expected.size());
}

TEST(SoundChain, TheDefaultSoundFontMissingLeavesTheFmChipWithAWarningAChosenOneIsAnError) {
    app::Options options;
    options.sound = app::Sound::Both;
    std::string error;
    // The last argument replaces the default SoundFont path. With options.soundfont empty the file
    // counts as not chosen by the user, which makes its absence a warning.
    auto chain = sound::SoundChain::open(options, 48000, error, "/nonexistent/GM.sf2");
    ASSERT_TRUE(chain) << error;
    // Both was asked for, but heard() reports what is left after the fallback.
    EXPECT_EQ(chain->heard(), app::Sound::Fm);
    EXPECT_FALSE(chain->synth());
    // rfind with position 0 matches at the start alone, so the warning may go on after this text.
    EXPECT_EQ(chain->warning().rfind("show: cannot read the soundfont /nonexistent/GM.sf2: No such "
                                     "file or directory; the MIDI part stays unheard",
                                     0),
              0u)
        << chain->warning();

    // The very same path, now named as the user's choice, makes open return nothing and fill in
    // the error.
    options.soundfont = "/nonexistent/GM.sf2";
    EXPECT_FALSE(sound::SoundChain::open(options, 48000, error));
    EXPECT_EQ(error, "cannot read the soundfont /nonexistent/GM.sf2: No such file or directory");

    options.soundfont = sound::DEFAULT_SOUNDFONT;
    chain = sound::SoundChain::open(options, 48000, error);
    ASSERT_TRUE(chain) << error;
    EXPECT_EQ(chain->heard(), app::Sound::Both);
    EXPECT_TRUE(chain->synth());
    EXPECT_TRUE(chain->fm());
    EXPECT_TRUE(chain->warning().empty());

    options.sound = app::Sound::Fm;
    // Clearing the choice goes back to the default file, which is not needed here because the MIDI
    // part is not heard.
    options.soundfont.clear();
    chain = sound::SoundChain::open(options, 48000, error);
    ASSERT_TRUE(chain) << error;
    EXPECT_FALSE(chain->synth()) << "no synthesizer when only the FM chip is heard";
    EXPECT_TRUE(chain->fm());

    // The sound option still says Fm, so this shows that noAudio overrides it, while the chain
    // itself still opens.
    options.noAudio = true;
    chain = sound::SoundChain::open(options, 48000, error);
    ASSERT_TRUE(chain) << error;
    EXPECT_FALSE(chain->fm()) << "no emulator without sound";
}

TEST(PartLevel, ScalesWithRoundingAndSaturationAndLeavesEverySampleAtUnity) {
    const std::vector<int16_t> samples = {0, 1, -1, 3, -3, 1001, -1001, 32767, -32768};
    // Halves round upwards, not away from zero: 1 * 0.5 becomes 1, but -1 * 0.5 becomes 0, and
    // -1001 * 0.5 = -500.5 becomes -500. At gain 4, 32767 would be 131068 and is held at 32767
    // instead of wrapping round.
    const struct {
        double gain;
        std::vector<int16_t> expected;
    } cases[] = {
        {1.0, samples},
        {0.5, {0, 1, 0, 2, -1, 501, -500, 16384, -16384}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4.0, {0, 4, -4, 12, -12, 4004, -4004, 32767, -32768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        std::vector<int16_t> got = samples;
        // The length is in single samples, not stereo frames, so an interleaved buffer passes its
        // full size.
        sound::PartLevel(c.gain).apply(got.data(), got.size());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(SoundChain, EachPartIsHeardAtItsVolumeAndTheChipAndSynthesizerAsTheyAre) {
    // The same note on two chains, one with levels: what is heard of each
    // part is the part at its level; the sources themselves are untouched.
    const auto heard = [](double fm, double midi) {
        app::Options options;
        options.sound = app::Sound::Both;
        options.volumeFm = fm;
        options.volumeMidi = midi;
        std::string error;
        auto chain = sound::SoundChain::open(options, 48000, error);
        EXPECT_TRUE(chain && chain->synth()) << error;
        // Register 0xB0 is last in the list, since its 0x20 bit starts the note with the settings
        // made before it.
        for (const auto& [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{{0x20, 0x01},
                                                                                 {0x23, 0x01},
                                                                                 {0x40, 0x10},
                                                                                 {0x43, 0x00},
                                                                                 {0x60, 0xF0},
                                                                                 {0x63, 0xF0},
                                                                                 {0xA0, 0x41},
                                                                                 {0xB0, 0x32}}) {
            chain->oplInput().oplWrite(reg, value);
        }
        for (uint8_t b : {0xC0, 0x00, 0x90, 69, 0x7F}) {
            chain->midiInput().midiByte(b);
        }
        std::pair<std::vector<int16_t>, std::vector<int16_t>> parts;
        // 4800 stereo frames are a tenth of a second at 48000 Hz, two samples to a frame.
        parts.first.resize(2 * 4800);
        parts.second.resize(2 * 4800);
        chain->fmSound()->render(parts.first.data(), 4800);
        chain->synthSound()->render(parts.second.data(), 4800);
        return parts;
    };
    const auto [fm, midi] = heard(1.0, 1.0);
    const auto [fmHalf, midiQuarter] = heard(0.5, 0.25);
    std::vector<int16_t> expectedFm = fm, expectedMidi = midi;
    // The expected sound is the full-volume run put through PartLevel afterwards. Equality to the
    // last bit holds only if the sources repeat exactly and the level is applied once, to their
    // finished samples.
    sound::PartLevel(0.5).apply(expectedFm.data(), expectedFm.size());
    sound::PartLevel(0.25).apply(expectedMidi.data(), expectedMidi.size());
    // Silence scaled by any level is still silence, so both parts must first be shown to sound.
    EXPECT_GT(*std::max_element(fm.begin(), fm.end()), 1000);
    EXPECT_GT(*std::max_element(midi.begin(), midi.end()), 1000);
    EXPECT_EQ(fmHalf, expectedFm);
    EXPECT_EQ(midiQuarter, expectedMidi);
}

TEST(SoundChain, TheWarningSuggestsInstallingOnlyWhenTheDefaultSoundFontIsMissing) {
    TempDir dir;
    dir.write("refused.sf2", {'n', 'o', 't', ' ', 'o', 'n', 'e'});
    const struct {
        std::string file;
        // Whether the warning should propose installing the package: yes for a file that is
        // absent, no for one that is there but refused, where installing would not answer the
        // fault.
        bool install;
    } cases[] = {{"/nonexistent/GM.sf2", true}, {(dir.path() / "refused.sf2").string(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        app::Options options;
        options.sound = app::Sound::Both;
        std::string error;
        auto chain = sound::SoundChain::open(options, 48000, error, c.file);
        // A default file that is refused leaves the chain open with a warning, just as a missing
        // one does.
        ASSERT_TRUE(chain) << error;
        const std::string& warning = chain->warning();
        EXPECT_EQ(warning.find("install fluid-soundfont-gm") != std::string::npos, c.install)
            << warning;
        // Choosing another file helps in both cases, so this advice must appear either way.
        EXPECT_NE(warning.find("--soundfont FILE"), std::string::npos) << warning;
    }
}
