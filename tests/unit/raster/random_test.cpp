// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/random.h"

#include <gtest/gtest.h>

#include <set>

// Holds the generator to an exact, repeatable sequence: known first values after resetRandom, the
// same draws after another reset, and an even spread over the 16-bit range.
TEST(Random16, FirstValuesFromTheStartState) {
    resetRandom();
    EXPECT_EQ(random16(), 42503);
    EXPECT_EQ(random16(), 52069);
    EXPECT_EQ(random16(), 10112);
    EXPECT_EQ(random16(), 31545);
}

TEST(Random16, ResetRestartsTheSequence) {
    resetRandom();
    uint16_t first[16];
    for (auto& v : first) {
        v = random16();
    }
    resetRandom();
    for (uint16_t v : first) {
        EXPECT_EQ(random16(), v);
    }
}

TEST(Random16, SpreadsOverTheQuartersTheStarfieldWalkUses) {
    resetRandom();
    int quarters[4] = {};
    for (int i = 0; i < 40000; ++i) {
        // The top two bits select the quarter, and an even spread puts about 10,000 draws in each.
        ++quarters[random16() >> 14];
    }
    for (int q : quarters) {
        EXPECT_GT(q, 9000);
        EXPECT_LT(q, 11000);
    }
}
