// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/dac_colours.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using namespace host;

// Checks that six-bit DAC levels become opaque 0xFFRRGGBB words. The expected bytes equal level x
// 255 / 63 rounded to the nearest: 16 gives 64.76, so 65. Greys cannot show swapped channels, so
// colour 200 has three different levels and must give 255, 130 and 0.
TEST(Picture, DacLevelsBecomeEightBitsAsTheConverterReadsThem) {
    std::array<uint8_t, 768> dac{};
    const uint8_t levels[][2] = {{0, 0},    {1, 4},    {16, 65}, {31, 125},
                                 {32, 130}, {62, 251}, {63, 255}};
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        dac[i * 3] = levels[i][0];
        dac[i * 3 + 1] = levels[i][0];
        dac[i * 3 + 2] = levels[i][0];
    }
    dac[200 * 3] = 63; // red 63, green 32, blue 0
    dac[200 * 3 + 1] = 32;
    const auto colours = picture::dacColours(dac);
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        const uint32_t v = levels[i][1];
        EXPECT_EQ(colours[i], 0xFF000000u | v << 16 | v << 8 | v) << int(levels[i][0]);
    }
    EXPECT_EQ(colours[200], 0xFFFF8200u);
}
