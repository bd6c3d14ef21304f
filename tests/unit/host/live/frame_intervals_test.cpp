// SPDX-License-Identifier: GPL-2.0-or-later
// The timing report's frame intervals: percentiles by nearest rank, the
// share within tolerance, and a log that stops at its capacity.
#include "host/live/frame_intervals.h"

#include <gtest/gtest.h>

using namespace host;

namespace {

using Clock = live::FrameIntervals::Clock;

live::FrameIntervals logOf(const std::vector<double>& intervalsMs, std::size_t capacity = 1000) {
    live::FrameIntervals log(capacity);
    Clock::time_point t{};
    log.presented(t);
    for (double ms : intervalsMs) {
        t += std::chrono::microseconds(static_cast<long>(ms * 1000));
        log.presented(t);
    }
    return log;
}

TEST(FrameIntervals, SpreadOfIntervalsAgainstTheFrameInterval) {
    // 97 steady frames, two a callback early or late, one dropped.
    std::vector<double> ms(97, 33.333);
    ms.push_back(30.0);
    ms.push_back(36.0);
    ms.push_back(66.666);
    const live::FrameIntervals::Spread s = logOf(ms).spread(33.333, 2);
    EXPECT_EQ(s.intervals, 100u);
    EXPECT_NEAR(s.medianMs, 33.333, 0.001);
    EXPECT_NEAR(s.lowMs, 30.0, 0.001);
    EXPECT_NEAR(s.highMs, 36.0, 0.001);
    EXPECT_NEAR(s.longestMs, 66.666, 0.001);
    EXPECT_DOUBLE_EQ(s.withinShare, 0.97);
}

TEST(FrameIntervals, TheIntervalAcrossAPauseIsLeftOut) {
    live::FrameIntervals log(100);
    Clock::time_point t{};
    for (int frame = 0; frame < 10; ++frame, t += std::chrono::milliseconds(33)) {
        log.presented(t);
    }
    // 3.5 s standing still, then on; a second pause before any frame adds nothing.
    t += std::chrono::milliseconds(3500);
    log.resumed();
    log.resumed();
    for (int frame = 0; frame < 10; ++frame, t += std::chrono::milliseconds(33)) {
        log.presented(t);
    }
    const live::FrameIntervals::Spread s = log.spread(33, 2);
    EXPECT_EQ(log.presents(), 20u);
    EXPECT_EQ(s.intervals, 18u);
    EXPECT_DOUBLE_EQ(s.longestMs, 33);
    EXPECT_DOUBLE_EQ(s.withinShare, 1);
}

TEST(FrameIntervals, KeepsNoMoreThanItsCapacityAndNeedsTwoPresents) {
    EXPECT_EQ(logOf({33, 33, 33, 33}, 3).presents(), 3u);
    EXPECT_EQ(logOf({33, 50}, 2).spread(33, 2).intervals, 1u);
    EXPECT_EQ(logOf({}).spread(33, 2).intervals, 0u);
    EXPECT_EQ(logOf({33}, 0).presents(), 0u);
}

} // namespace
