// SPDX-License-Identifier: GPL-2.0-or-later
// The audio stream's samples on the monotonic clock: callbacks that start
// late move it only a sixteenth of the way, a steady drift is followed, and
// a jump starts it afresh.
#include "host/live/ticks/sample_times.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

using Clock = live::SampleTimes::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr uint32_t RATE = 48000;
constexpr uint64_t BLOCK = 480; // 10 ms

// Microseconds from t0 to when sample is due.
double dueUs(const live::SampleTimes& clock, Clock::time_point t0, uint64_t sample) {
    return std::chrono::duration<double, std::micro>(clock.due(sample) - t0).count();
}

TEST(SampleTimes, TheFirstCallbackSetsItAndALateOneMovesItASixteenth) {
    const Clock::time_point t0 = Clock::now();
    live::SampleTimes clock(RATE);
    clock.callbackStarts(t0, 0);
    EXPECT_DOUBLE_EQ(dueUs(clock, t0, 0), 0);
    EXPECT_DOUBLE_EQ(dueUs(clock, t0, 48000 * 3600 + 24000), 3600.5e6);
    clock.callbackStarts(t0 + milliseconds(10), BLOCK);
    EXPECT_DOUBLE_EQ(dueUs(clock, t0, BLOCK), 10000);
    // 1.6 ms late: 0.1 ms of it.
    clock.callbackStarts(t0 + microseconds(21600), 2 * BLOCK);
    EXPECT_DOUBLE_EQ(dueUs(clock, t0, 2 * BLOCK), 20100);
}

TEST(SampleTimes, FollowsACardThatRunsFastAndStartsAfreshAfterAJump) {
    const Clock::time_point t0 = Clock::now();
    live::SampleTimes clock(RATE);
    // Each 10 ms block is asked for after 9.9 ms.
    for (uint64_t i = 0; i <= 400; ++i) {
        clock.callbackStarts(t0 + microseconds(9900 * i), i * BLOCK);
    }
    const double blockUs = dueUs(clock, t0, 401 * BLOCK) - dueUs(clock, t0, 400 * BLOCK);
    EXPECT_DOUBLE_EQ(blockUs, 10000); // within one mapping, samples keep their rate
    // The mapping has caught up with the drift, a steady 1.5 ms behind.
    EXPECT_NEAR(dueUs(clock, t0, 400 * BLOCK) - 9900.0 * 400, 1500, 20);

    // A stall of 50 ms: taken as it is.
    clock.callbackStarts(t0 + microseconds(9900 * 401 + 50000), 401 * BLOCK);
    EXPECT_DOUBLE_EQ(dueUs(clock, t0, 401 * BLOCK), 9900.0 * 401 + 50000);
}

} // namespace
