// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"

#include <gtest/gtest.h>

using platform::Machine;

// Raises the timer interrupt by hand and checks that it reaches the BIOS routine, or nothing while
// masked.
TEST(Machine, BiosTimerRoutineCountsTimeAndAcknowledges) {
    Machine m;
    platform::InstalledMachine installed(m);
    m.timerInterrupt();
    m.timerInterrupt();
    EXPECT_EQ(m.biosTimeOfDay(), 2u);
    EXPECT_EQ(m.pic().endOfInterrupts(), 2u);
}

TEST(Machine, MaskedTimerDeliversNothing) {
    Machine m;
    platform::InstalledMachine installed(m);
    // Bit 0 of the mask is IRQ0, the timer's line.
    m.bus().write(0x21, 0x01);
    m.timerInterrupt();
    EXPECT_EQ(m.timerInterrupts(), 0u);
}
