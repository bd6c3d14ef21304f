// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in synthesizer: tuned to the FM chip, deterministic, in step
// with the bytes it is given, and its SoundFont's faults told in one line.
#include "host/sound/fm_chip.h"
#include "host/sound/fm_tuning.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi_synth.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

using namespace host;

namespace {

constexpr uint32_t RATE = 48000;

std::unique_ptr<sound::MidiSynth> openSynth() {
    std::string reason;
    auto synth = sound::MidiSynth::open(sound::DEFAULT_SOUNDFONT, RATE, reason);
    EXPECT_TRUE(synth) << reason;
    return synth;
}

void send(sound::MidiSynth& synth, std::initializer_list<uint8_t> bytes) {
    sound::MidiCutter cutter(synth);
    for (uint8_t b : bytes) {
        cutter.midiByte(b);
    }
}

// frames stereo frames, rendered in pieces of piece frames.
std::vector<int16_t> render(sound::SoundSource& source, uint32_t frames, uint32_t piece = 4096) {
    std::vector<int16_t> out(2 * frames);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t n = std::min(piece, frames - done);
        source.render(out.data() + 2 * done, n);
        done += n;
    }
    return out;
}

int peak(const std::vector<int16_t>& stereo, uint32_t fromFrame, uint32_t toFrame) {
    int p = 0;
    for (uint32_t i = 2 * fromFrame; i < 2 * toFrame; ++i) {
        p = std::max(p, std::abs(int{stereo[i]}));
    }
    return p;
}

// The first frame from which the left channel passes level, or -1.
int64_t onset(const std::vector<int16_t>& stereo, int level) {
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        if (std::abs(int{stereo[i]}) > level) {
            return int64_t(i / 2);
        }
    }
    return -1;
}

// The left channel's fundamental, from the lag near periods whole periods
// of guessHz at which it best matches itself (parabolic peak).
double pitchHz(const std::vector<int16_t>& stereo, uint32_t fromFrame, uint32_t frames,
               double guessHz, int periods) {
    const double guessLag = periods * RATE / guessHz;
    auto correlation = [&](int lag) {
        double sum = 0;
        for (uint32_t i = fromFrame; i < fromFrame + frames; ++i) {
            sum += double(stereo[2 * i]) * stereo[2 * (i + lag)];
        }
        return sum;
    };
    int best = int(guessLag);
    double bestValue = -1e300;
    // Nearer than half a period, so the neighbouring multiples stay out.
    const double window = 0.4 / periods;
    for (int lag = int(guessLag * (1 - window)); lag <= int(guessLag * (1 + window)); ++lag) {
        const double v = correlation(lag);
        if (v > bestValue) {
            bestValue = v;
            best = lag;
        }
    }
    const double a = correlation(best - 1), b = bestValue, c = correlation(best + 1);
    const double lag = best + 0.5 * (a - c) / (a - 2 * b + c);
    return periods * RATE / lag;
}

} // namespace

TEST(FmTuning, EachSemitoneIsOffByItsFNumbersRoundingAbout10CentsFlatOnAverage) {
    const std::array<double, 12> cents = sound::fmTuningCents();
    // Pitch class: C, C sharp, ..., B.
    const double expected[12] = {-9.450, -11.337, -9.470,  -9.018, -10.063, -8.883,
                                 -9.719, -9.178,  -10.973, -9.015, -9.894,  -10.782};
    for (int pc = 0; pc < 12; ++pc) {
        EXPECT_NEAR(cents[pc], expected[pc], 0.001) << "pitch class " << pc;
    }
    EXPECT_NEAR(sound::fmMeanTuningCents(), -9.815, 0.001);
    EXPECT_NEAR(sound::fmEmulatorCents(48000), 1.152, 0.001);
    EXPECT_NEAR(sound::fmFrequencyHz(577, 4), 437.715, 0.001); // the show's A
}

TEST(FmTuning, TheEmulatorSoundsTheFrequencyTheChipsClockGives) {
    sound::FmChip chip(RATE);
    // A plain sine on channel 0: additive, modulator silent, carrier loud.
    const uint8_t setup[][2] = {{0x20, 0x01},
                                {0x23, 0x01},
                                {0x40, 0x3F},
                                {0x43, 0x00},
                                {0x60, 0xF0},
                                {0x63, 0xF0},
                                {0x80, 0x00},
                                {0x83, 0x00},
                                {0xC0, 0x01},
                                {0xA0, 577 & 0xFF},
                                {0xB0, 0x20 | 4 << 2 | 577 >> 8}};
    for (const auto& w : setup) {
        chip.oplWrite(w[0], w[1]);
    }
    const std::vector<int16_t> tone = render(chip, 3 * RATE);
    // The chip's own rate is 3,579,545 / 72 Hz; the emulator runs a little
    // fast of it at 48 kHz, by its whole-number step.
    const double heard = sound::fmHeardFrequencyHz(577, 4, RATE);
    EXPECT_NEAR(heard / sound::fmFrequencyHz(577, 4),
                1024.0 * 48000 / 988 / sound::FM_SAMPLE_RATE_HZ, 1e-12);
    EXPECT_NEAR(pitchHz(tone, RATE / 2, RATE, 437.7, 40), heard, 0.02);
}

TEST(MidiSynth, IsTunedToTheFmChipNotToEqualTemperament) {
    auto synth = openSynth();
    ASSERT_TRUE(synth);
    send(*synth, {0xC0, 73, 0x90, 69, 0x7F}); // a flute's A
    const std::vector<int16_t> tone = render(*synth, 2 * RATE);
    const double hz = pitchHz(tone, RATE / 4, RATE / 2, 437.7, 20);
    // Within a cent (the SoundFont's flute is a little sharp of its own
    // pitch); equal temperament would be 440 Hz, 8 cents away.
    EXPECT_NEAR(hz, sound::fmHeardFrequencyHz(577, 4, RATE), 0.25);
}

TEST(MidiSynth, TheSameBytesAtTheSameSamplesGiveTheSameSamplesHoweverTheyAreSliced) {
    auto one = openSynth();
    auto two = openSynth();
    ASSERT_TRUE(one && two);
    std::vector<int16_t> got[2];
    sound::MidiSynth* synths[2] = {one.get(), two.get()};
    const uint32_t pieces[2] = {4096, 37};
    for (int k = 0; k < 2; ++k) {
        send(*synths[k], {0xC0, 0, 0x90, 60, 0x7F, 0xC1, 48, 0x91, 67, 0x7F});
        got[k] = render(*synths[k], RATE / 2, pieces[k]);
        send(*synths[k], {0x80, 60, 0x7F, 0x91, 72, 0x7F});
        const std::vector<int16_t> more = render(*synths[k], RATE / 2, pieces[k]);
        got[k].insert(got[k].end(), more.begin(), more.end());
    }
    EXPECT_GT(peak(got[0], 0, RATE), 1000);
    EXPECT_TRUE(got[0] == got[1]);
}

TEST(MidiSynth, ANoteStartsInTheBlockAfterItsBytesWhereverTheSynthesizerIsInItsBlock) {
    // A piano note's sound passes the level this long after its note-on
    // reaches a fresh synthesizer at its very first sample.
    auto reference = openSynth();
    ASSERT_TRUE(reference);
    send(*reference, {0x90, 64, 0x7F});
    const int64_t attack = onset(render(*reference, 2000), 64);
    ASSERT_GT(attack, 0);
    // The bytes come lead frames in; the note is never more than a block
    // later than that.
    for (uint32_t lead : {1u, 31u, 63u, 64u, 100u}) {
        SCOPED_TRACE(lead);
        auto synth = openSynth();
        ASSERT_TRUE(synth);
        render(*synth, lead);
        send(*synth, {0x90, 64, 0x7F});
        const int64_t late = onset(render(*synth, 2000), 64) - attack;
        EXPECT_GE(late, 0);
        EXPECT_LT(late, int64_t{sound::MidiSynth::BLOCK_FRAMES});
    }
}

TEST(MidiSynth, SystemResetLeavesOnlyTheRoomsEcho) {
    const uint32_t quarter = RATE / 4;
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        auto synth = openSynth();
        ASSERT_TRUE(synth);
        send(*synth, {0xC0, 19, 0x90, 64, 0x7F}); // a church organ sounds while its key is down
        EXPECT_GT(peak(render(*synth, quarter), quarter / 2, quarter), 2000);
        if (way == 1) {
            send(*synth, {0xFF});
        }
        const std::vector<int16_t> after = render(*synth, 2 * RATE);
        const int end = peak(after, 2 * RATE - quarter, 2 * RATE);
        if (way == 0) {
            EXPECT_GT(end, 2000) << "the key is still down";
        } else {
            EXPECT_LT(end, 16);
        }
    }
}

TEST(MidiSynth, EachChannelPlaysAtItsOwnVolumeAndKeepsItThroughASystemReset) {
    // The same piano note on channels of different volumes, from the start
    // and again after a System Reset: their levels differ as the volumes say
    // (40 log10 of their ratio, in dB), and the reset keeps them.
    const auto levelDb = [](sound::MidiSynth& synth, uint8_t channel) {
        send(synth, {uint8_t(0xC0 | channel), 0, uint8_t(0x90 | channel), 60, 0x7F});
        const std::vector<int16_t> note = render(synth, RATE / 2);
        send(synth, {uint8_t(0x80 | channel), 60, 0x7F});
        render(synth, RATE); // the note and its echo die away
        double sum = 0;
        for (int16_t s : note) {
            sum += double(s) * s;
        }
        return 10 * std::log10(sum);
    };
    auto synth = openSynth();
    ASSERT_TRUE(synth);
    const auto& volumes = sound::MidiSynth::CHANNEL_VOLUMES;
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "after a reset" : "from the start");
        if (reset) {
            send(*synth, {0xFF});
        }
        for (uint8_t channel : {0, 2, 3, 6}) {
            SCOPED_TRACE(int(channel));
            const double expected = 40 * std::log10(double(volumes[channel]) / volumes[8]);
            EXPECT_NEAR(levelDb(*synth, channel) - levelDb(*synth, 8), expected, 0.2);
        }
    }
}

TEST(MidiSynth, ASoundFontThatCannotBeUsedIsOneLine) {
    TempDir dir;
    dir.write("text.sf2", {'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd', '\n'});
    // The right header, and nothing a synthesizer can play after it.
    std::vector<uint8_t> damaged = {'R', 'I', 'F', 'F', 200, 0, 0, 0, 's', 'f', 'b', 'k',
                                    'L', 'I', 'S', 'T', 100, 0, 0, 0, 'I', 'N', 'F', 'O'};
    damaged.resize(64, 0xAA);
    dir.write("damaged.sf2", damaged);
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {"missing.sf2", "cannot read the soundfont missing.sf2: No such file or directory"},
        {"text.sf2", "the synthesizer refused the soundfont text.sf2: not a SoundFont file"},
        {"damaged.sf2", "the synthesizer refused the soundfont damaged.sf2: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string reason;
        EXPECT_FALSE(sound::MidiSynth::open(c.file, RATE, reason));
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    }
}
