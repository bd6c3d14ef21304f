// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"
#include "platform/opl2.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Machine;

// Checks that each value written goes to the sink together with the register selected before it.
TEST(Opl2, WritesReachTheSinkAsRegisterValuePairs) {
    Machine m;
    OplRecorder opl;
    m.opl().setSink(&opl);
    m.bus().write(0x388, 0xB0);
    m.bus().write(0x389, 0x31);
    // The selection stays in force, so B0h is written again.
    m.bus().write(0x389, 0x11);
    EXPECT_EQ(opl.writes, (std::vector<OplWrite>{{0xB0, 0x31}, {0xB0, 0x11}}));
    EXPECT_EQ(m.opl().registers()[0xB0], 0x11);
}
