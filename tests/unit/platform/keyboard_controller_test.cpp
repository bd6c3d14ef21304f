// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard_controller.h"
#include "platform/machine.h"

#include <gtest/gtest.h>

using platform::Machine;

TEST(KeyboardController, CodesWaitWhileIrq1IsMaskedAndGoToTheBiosOtherwise) {
    Machine m;
    m.keyboard().keyEvent(0x39); // IRQ1 open: the BIOS takes it
    EXPECT_EQ(m.keyboard().biosConsumed(), 1u);
    EXPECT_EQ(m.bus().read(0x64) & 1, 0);

    m.bus().write(0x21, m.bus().read(0x21) | 0x02);
    m.keyboard().keyEvent(0x39);
    m.keyboard().keyEvent(0xB9);
    EXPECT_EQ(m.bus().read(0x64) & 1, 1);
    EXPECT_EQ(m.bus().read(0x60), 0x39);
    EXPECT_EQ(m.bus().read(0x60), 0xB9);
    EXPECT_EQ(m.bus().read(0x64) & 1, 0);
}
