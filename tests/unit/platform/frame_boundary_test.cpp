// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/frame_boundary.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

using platform::Machine;

// Checks that a frame begins at a watcher's first call and again after keyboard polls, however
// many came between.
TEST(FrameBoundary, PollsBetweenIdlesBeginOneFrameAndNoWatcherTakesThemFromAnother) {
    Machine m;
    platform::FrameBoundary first(m.keyboard());
    EXPECT_TRUE(first.beginsFrame()); // the first idle of the run
    EXPECT_FALSE(first.beginsFrame());
    m.bus().read(0x64);
    m.bus().read(0x64);
    EXPECT_TRUE(first.beginsFrame());
    EXPECT_FALSE(first.beginsFrame());
    m.bus().read(0x60); // the data port is no poll
    EXPECT_FALSE(first.beginsFrame());

    // Each watcher keeps its own place in the polls, so the single read of port 64h below begins a
    // frame for both.
    platform::FrameBoundary second(m.keyboard());
    EXPECT_TRUE(second.beginsFrame());
    m.bus().read(0x64);
    EXPECT_TRUE(first.beginsFrame());
    EXPECT_TRUE(second.beginsFrame());
    EXPECT_FALSE(second.beginsFrame());
}
