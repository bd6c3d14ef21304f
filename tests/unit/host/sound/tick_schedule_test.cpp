// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/tick_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace host;

// Steps a timer schedule by 19886 PIT cycles, 10000 times, and reads back the sample position.
// Each tick is worth 799.985 samples at 48000 Hz, so the first lands on 799 and most gaps are 800.
TEST(TickSchedule, TicksComeAtTheProgrammedRateInWholeSamplesWithoutDrift) {
    sound::TickSchedule schedule;
    uint64_t last = 0;
    for (int n = 1; n <= 10000; ++n) {
        schedule.advance(19886);
        if (n == 1) {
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
    // Rounding each tick down separately would give 7990000: the fraction has to carry over
    // between ticks.
    EXPECT_EQ(schedule.sample(48000), 7999852u);
    // The divisor reprogrammed: the next tick comes that much later.
    schedule.advance(65536);
    EXPECT_EQ(schedule.lastDivisor(), 65536u);
    EXPECT_EQ(schedule.sample(48000), 8002488u);
}
