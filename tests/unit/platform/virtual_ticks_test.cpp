// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"
#include "platform/pc.h"
#include "platform/virtual_ticks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using platform::Machine;

// Measures virtual time in idle calls: the four here make four ticks, but only the first one, and
// the first after the keyboard port is read, open a frame. With the limit at the count already
// reached, the next idle throws.
TEST(VirtualTicks, FrameStartsAtFirstIdleAndAfterEachKeyboardPoll) {
    Machine m;
    platform::InstalledMachine installed(m);
    platform::VirtualTicks ticks(m);
    std::vector<uint32_t> frames;
    ticks.setFrameObserver([&](uint32_t f) { frames.push_back(f); });
    idleUntilTick();
    idleUntilTick();
    inPort(0x64);
    idleUntilTick();
    idleUntilTick();
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(ticks.ticks(), 4u);
    ticks.setTickLimit(4);
    EXPECT_THROW(idleUntilTick(), std::runtime_error);
}
