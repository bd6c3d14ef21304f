// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"
#include "platform/pit.h"

#include <gtest/gtest.h>

using platform::Machine;

// Checks that two bytes written to port 40h, low byte first, set the timer's divisor and rate.
TEST(Pit, DivisorSetsTheRate) {
    Machine m;
    EXPECT_EQ(m.pit().divisor(), 65536u);
    m.bus().write(0x43, 0x36);
    m.bus().write(0x40, 0xAE);
    m.bus().write(0x40, 0x4D);
    // 4DAEh is 19886, and 1193182 / 19886 is about 60.001.
    EXPECT_EQ(m.pit().divisor(), 19886u);
    EXPECT_NEAR(m.pit().rateHz(), 60.001, 0.001);
    m.bus().write(0x43, 0x36);
    m.bus().write(0x40, 0xFF);
    m.bus().write(0x40, 0xFF);
    EXPECT_NEAR(m.pit().rateHz(), 18.2, 0.01);
}
