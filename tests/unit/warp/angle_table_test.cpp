// SPDX-License-Identifier: GPL-2.0-or-later
#include "warp/angle_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An entry whose ideal value is a whole number may come out one unit
// smaller in magnitude; every other one is exact.
bool entryIs(Fixed entry, Fixed expected, bool whole) {
    // Each comparison counts as 0 or 1, so this moves one unit towards zero: 32768 becomes 32767,
    // -65536 becomes -65535, and 0 stays.
    const Fixed towardZero = expected - (expected > 0) + (expected < 0);
    return entry == expected || (whole && entry == towardZero);
}

} // namespace

TEST(AngleTable, EntriesAreTruncatedSinesAndCosines) {
    buildAngleTable();
    struct Case {
        int degrees;
        Fixed sine;
        Fixed cosine;
    };
    // Sine and cosine times 65,536, cut off towards zero: the sine of 200 degrees is about
    // -22414.6 and is stored as -22414.
    const Case cases[] = {
        {0, 0, 65536},    {1, 1143, 65526},     {30, 32768, 56755}, {45, 46340, 46340},
        {90, 65536, 0},   {135, 46340, -46340}, {180, 0, -65536},   {200, -22414, -61583},
        {270, -65536, 0}, {359, -1143, 65526},
    };
    for (const Case& c : cases) {
        // Multiples of 32768 are the values 0, a half and one, where the ideal entry is a whole
        // number and the slack applies.
        const bool wholeSine = c.sine % 32768 == 0;
        const bool wholeCosine = c.cosine % 32768 == 0;
        EXPECT_TRUE(entryIs(angleTable[c.degrees].sine, c.sine, wholeSine))
            << c.degrees << ": " << angleTable[c.degrees].sine;
        EXPECT_TRUE(entryIs(angleTable[c.degrees].cosine, c.cosine, wholeCosine))
            << c.degrees << ": " << angleTable[c.degrees].cosine;
    }
    // No entry may exceed 1.0 in magnitude.
    for (const AngleEntry& entry : angleTable) {
        ASSERT_LE(std::abs(entry.sine), 65536);
        ASSERT_LE(std::abs(entry.cosine), 65536);
    }
}
