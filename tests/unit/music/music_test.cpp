// SPDX-License-Identifier: GPL-2.0-or-later
#include "clock/frame_clock.h"
#include "music/music.h"
#include "music/opl.h"
#include "music/sequencer.h"
#include "show/show.h"
#include "show/timer.h"
#include "tests/support/font_fixture.h"
#include "tests/support/music_bus.h"
#include "tests/support/recorders.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using platform::PortAccess;
using namespace music_bus;

namespace {

constexpr uint32_t PASS_TICKS = 9795;

// Collects the MIDI bytes of each tick.
class MidiByTick : public platform::MidiSink {
  public:
    void midiByte(uint8_t byte) override { ticks.back().push_back(byte); }
    void nextTick() { ticks.emplace_back(); }
    std::vector<std::vector<uint8_t>> ticks;
};

// Only the note-ons and program changes: what a tick starts.
std::vector<uint8_t> starts(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> kept;
    for (std::size_t i = 0; i + 1 < bytes.size();) {
        const uint8_t status = bytes[i] & 0xF0;
        const std::size_t size = status == 0xC0 ? 2 : 3;
        if (status == 0x90 || status == 0xC0) {
            kept.insert(kept.end(), bytes.begin() + i, bytes.begin() + i + size);
        }
        i += size;
    }
    return kept;
}

} // namespace

TEST(Music, TheTuneRepeatsItselfEvery9795Ticks) {
    TestPc pc;
    MidiByTick midi;
    pc.machine.mpu().setSink(&midi);
    midi.nextTick(); // start-up's bytes; tick t's go to ticks[t]
    musicReset();
    loadInstruments();

    midi.nextTick();
    musicTick();
    const std::array<Track, SONG_TRACKS> afterFirstTick = {trackTable[0], trackTable[1],
                                                           trackTable[2], trackTable[3]};
    std::array<uint8_t, 256> imageAtSecondPassEnd{};
    for (uint32_t tick = 2; tick <= 3 * PASS_TICKS + 1; ++tick) {
        midi.nextTick();
        musicTick();
        if (tick == 2 * PASS_TICKS) {
            std::memcpy(imageAtSecondPassEnd.data(), oplImage, 256);
        }
        if (tick == 3 * PASS_TICKS) {
            EXPECT_EQ(std::memcmp(imageAtSecondPassEnd.data(), oplImage, 256), 0);
        }
    }

    std::size_t notes = 0;
    for (uint32_t tick = 1; tick <= PASS_TICKS; ++tick) {
        const std::vector<uint8_t> first = starts(midi.ticks[tick]);
        EXPECT_EQ(starts(midi.ticks[tick + PASS_TICKS]), first) << "tick " << tick;
        // From the second pass on every tick is the same, note-offs included.
        EXPECT_EQ(midi.ticks[tick + 2 * PASS_TICKS], midi.ticks[tick + PASS_TICKS])
            << "tick " << tick;
        notes += std::count_if(first.begin(), first.end(), [](uint8_t b) { return b >= 0x90; });
    }
    EXPECT_GT(notes, 1000u);
    // Track 0 rests through the intro while the others start at once.
    EXPECT_EQ(afterFirstTick[0].countdown, 1280);
    EXPECT_FALSE(midi.ticks[1].empty());
    // One tick into the fourth pass every track is where it was one tick into the first.
    for (unsigned t = 0; t < SONG_TRACKS; ++t) {
        EXPECT_EQ(trackTable[t].position, afterFirstTick[t].position) << t;
        EXPECT_EQ(trackTable[t].countdown, afterFirstTick[t].countdown) << t;
    }
}

TEST(Music, TheTimerInterruptAdvancesTheTuneBeforeItAcknowledges) {
    TestPc pc;
    musicReset();
    loadInstruments();
    installTimer();
    PortRecorder recorder(pc.machine.bus());
    pc.machine.timerInterrupt();
    const auto eoi =
        std::find(recorder.log.begin(), recorder.log.end(), PortAccess{Out, 0x20, 0x20});
    ASSERT_NE(eoi, recorder.log.end());
    const std::vector<PortAccess> before(recorder.log.begin(), eoi);
    EXPECT_FALSE(oplWrites(before).empty());
    EXPECT_FALSE(midiBytes(before).empty());
    EXPECT_TRUE(oplWrites(std::vector<PortAccess>(eoi, recorder.log.end())).empty());
    removeTimer();
}

TEST(Music, TheShowResetsTheDevicesAroundTheTimer) {
    TempDir dir;
    dir.write("8x8.fnt", smallFont());
    TestPc pc;
    MidiRecorder midi;
    pc.machine.mpu().setSink(&midi);
    PortRecorder recorder(pc.machine.bus());
    ASSERT_EQ(showMain(), EXIT_SHOW_DONE);

    const auto& log = recorder.log;
    const auto pitAt = [&](std::size_t from, uint8_t low) {
        for (std::size_t i = from; i + 2 < log.size(); ++i) {
            if (log[i] == PortAccess{Out, 0x43, 0x36} && log[i + 1].port == 0x40 &&
                log[i + 1].value == low) {
                return i;
            }
        }
        return log.size();
    };
    const std::size_t installed = pitAt(0, 0xAE);
    const std::size_t removed = pitAt(installed, 0xFF);
    ASSERT_LT(removed, log.size());

    // Before the timer: the reset (255 writes from 01h), then the voices of channels 0-3.
    const std::vector<OplWrite> startWrites =
        oplWrites(std::vector<PortAccess>(log.begin(), log.begin() + installed));
    ASSERT_GT(startWrites.size(), 255u);
    for (unsigned i = 0; i < 255; ++i) {
        EXPECT_EQ(startWrites[i].reg, i + 1);
    }
    EXPECT_EQ(startWrites[255], (OplWrite{0xB0, 0x00}));
    // After it: the reset again, and nothing more.
    const std::vector<OplWrite> endWrites =
        oplWrites(std::vector<PortAccess>(log.begin() + removed, log.end()));
    ASSERT_EQ(endWrites.size(), 255u);
    EXPECT_EQ(endWrites.front(), (OplWrite{0x01, 0x00}));
    EXPECT_EQ(endWrites[0x43 - 1], (OplWrite{0x43, 0x3F}));
    const std::vector<PortAccess> endMpu =
        mpuAccesses(std::vector<PortAccess>(log.begin() + removed, log.end()));
    ASSERT_FALSE(endMpu.empty());
    EXPECT_EQ(endMpu.front(), (PortAccess{Out, 0x331, 0xFF}));
    EXPECT_EQ(endMpu.back(), (PortAccess{Out, 0x330, 0xFF}));
    // The device heard System Reset and the four program changes first, the
    // tune while the scenes played, and System Reset last.
    const std::vector<uint8_t> opening{0xFF, 0xC0, 12, 0xC1, 117, 0xC2, 0, 0xC3, 32};
    ASSERT_GT(midi.bytes.size(), opening.size());
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), midi.bytes.begin()));
    EXPECT_EQ(midi.bytes.back(), 0xFF);
}
