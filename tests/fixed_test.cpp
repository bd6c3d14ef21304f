// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/fixed.h"

#include <gtest/gtest.h>

TEST(Fixed, ConversionsKeepTheSignAndRoundDown) {
    EXPECT_EQ(static_cast<uint32_t>(toFixed(-3)), 0xFFFD0000u);
    EXPECT_EQ(toFixed(32767), 0x7FFF0000);
    EXPECT_EQ(static_cast<uint32_t>(toFixed(-32768)), 0x80000000u);
    // The value is -163,840, and divided by 65,536 that is -2.5. Integer division would give -2,
    // so these cases tell rounding down from rounding towards zero.
    EXPECT_EQ(fixedToInt(static_cast<Fixed>(0xFFFD8000u)), -3); // -2.5 rounds down
    EXPECT_EQ(fixedToInt(-32768), -1);                          // -0.5
    EXPECT_EQ(fixedToInt(0x0001FFFF), 1);
    EXPECT_EQ(fixedToInt(toFixed(-123)), -123);
}
