// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/fixed.h"

#include <gtest/gtest.h>

// Converting to fixed point moves the integer into the upper 16 bits, sign included.
TEST(Fixed, ConversionsKeepTheSign) {
    EXPECT_EQ(static_cast<uint32_t>(toFixed(-3)), 0xFFFD0000u);
    EXPECT_EQ(toFixed(32767), 0x7FFF0000);
    EXPECT_EQ(static_cast<uint32_t>(toFixed(-32768)), 0x80000000u);
}
