// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/interrupt_flag.h"

#include <gtest/gtest.h>

// Checks that disabling is a state, not a count: one enable undoes two disables.
TEST(InterruptFlag, SecondDisableOnOneThreadIsHarmlessAndOneEnableGivesItBack) {
    platform::InterruptFlag flag;
    flag.disable();
    flag.disable();
    EXPECT_TRUE(flag.disabledOnThisThread());
    flag.enable();
    EXPECT_FALSE(flag.disabledOnThisThread());
}
