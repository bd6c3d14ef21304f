// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/fm_chip.h"
#include "host/sound/tick_schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace host;

// Positions come from the running total of clock periods, rounded down only when asked for, so the
// roundings never add up.
TEST(TickSchedule, TicksComeAtTheProgrammedRateInWholeSamplesWithoutDrift) {
    sound::TickSchedule schedule;
    uint64_t last = 0;
    for (int n = 1; n <= 10000; ++n) {
        schedule.advance(19886);
        if (n == 1) {
            // One tick is just under 800 samples, rounded down to 799.
            EXPECT_EQ(schedule.sample(48000), 799u);
        }
        if (n == 6774) {
            EXPECT_EQ(schedule.sample(44100), 4978798u);
        }
        // 60.001 ticks a second: 799 or 800 samples apart.
        const uint64_t gap = schedule.sample(48000) - last;
        ASSERT_TRUE(gap == 799 || gap == 800) << n << ": " << gap;
        last = schedule.sample(48000);
    }
    EXPECT_EQ(schedule.ticks(), 10000u);
    EXPECT_EQ(schedule.cycles(), 198860000u);
    EXPECT_EQ(schedule.sample(48000), 7999852u);
    // The divisor reprogrammed: the next tick comes that much later.
    schedule.advance(65536);
    EXPECT_EQ(schedule.lastDivisor(), 65536u);
    // 65,536 periods are about 2636.4 samples, so the tick lands 2636 after the last one.
    EXPECT_EQ(schedule.sample(48000), 8002488u);
}

TEST(FmChip, SilentUntilANoteThenSoundsOnBothChannels) {
    sound::FmChip chip;
    std::vector<int16_t> out(2 * 4800);
    // Rendered before any register is written, so the silence is the chip's own starting state.
    chip.render(out.data(), 4800);
    for (int16_t s : out) {
        ASSERT_EQ(s, 0);
    }
    // A plain sine on channel 0: carrier loud, key on at A4.
    const uint8_t setup[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F}, {0x43, 0x00},
                                {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00},
                                {0xC0, 0x01}, {0xA0, 0x41}, {0xB0, 0x32}};
    // The order counts: B0, the last pair, holds the key-on bit, so the voice and the low byte of
    // the pitch are in place when the note starts. A0 and B0 together give F-number 0x241 = 577 in
    // block 4, about 438 Hz.
    for (const auto& w : setup) {
        chip.oplWrite(w[0], w[1]);
    }
    chip.render(out.data(), 4800);
    int peakLeft = 0, peakRight = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        peakLeft = std::max(peakLeft, std::abs(int{out[i]}));
        peakRight = std::max(peakRight, std::abs(int{out[i + 1]}));
    }
    EXPECT_GT(peakLeft, 1000);
    EXPECT_EQ(peakLeft, peakRight); // OPL2 mode feeds both sides alike
}
