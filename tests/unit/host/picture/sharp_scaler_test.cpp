// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

using namespace host;

// Checks a scaler that enlarges by whole pixel copies first and blends only to make up the
// remaining fraction. The first tests look at its taps, the table naming for each output position
// two source positions and the weight of the second in 256ths. The later ones call resize, which
// sets the output size, then scale, which converts a whole picture through the palette, and look
// for blended pixels at the one edge drawn in it.
TEST(SharpScaler, WholeNumberScalesAreExactCopiesOfTheirPixels) {
    for (int k : {1, 2, 3, 5}) {
        const auto taps = picture::SharpScaler::taps(200, 200 * k);
        for (int i = 0; i < 200 * k; ++i) {
            // At k = 3, outputs 0, 1 and 2 all read source 0 with weight 0, so no neighbour can
            // leak in.
            ASSERT_EQ(taps[i], (picture::SharpScaler::Tap{uint16_t(i / k), uint16_t(i / k), 0}))
                << k << " " << i;
        }
    }
}

TEST(SharpScaler, FractionalScalesSmoothOnlyWhereOnePixelMeetsTheNext) {
    for (int out : {240, 480, 960, 1080, 250, 203}) {
        SCOPED_TRACE(out);
        const auto taps = picture::SharpScaler::taps(200, out);
        ASSERT_EQ(taps.size(), std::size_t(out));
        // Counts the blended outputs at each meeting, indexed by the source position before it.
        std::vector<int> softenedAt(200, 0);
        for (int i = 0; i < out; ++i) {
            const auto& t = taps[i];
            if (i > 0) {
                ASSERT_GE(t.first, taps[i - 1].first); // top to bottom
            }
            if (t.weight == 0) {
                // An unblended tap names the same source twice, so position 199 needs no neighbour
                // beyond the end of the picture.
                ASSERT_EQ(t.first, t.second);
            } else {
                ASSERT_EQ(t.second, t.first + 1);
                // A weight of 256 would be the second pixel alone, which has to be written as an
                // unblended tap of that pixel instead.
                ASSERT_LT(t.weight, 256);
                ++softenedAt[t.first];
            }
        }
        // The smoothed step is less than twice: where two source rows meet
        // at most two output rows are mixed, and nowhere else.
        EXPECT_LE(*std::max_element(softenedAt.begin(), softenedAt.end()), 2);
        // Plain nearest-pixel copying would pass the limit above with no blending at all, so some
        // must be seen.
        EXPECT_GT(std::accumulate(softenedAt.begin(), softenedAt.end(), 0), 0);
        EXPECT_EQ(taps.front().first, 0);
        EXPECT_EQ(taps.back().first, 199);
    }
}

TEST(SharpScaler, BlendWeightsAreRoundedToTheNearest256th) {
    using Tap = picture::SharpScaler::Tap;
    struct Case {
        int source;
        int output;
        std::vector<Tap> first; // the first six taps
    };
    // Odd sizes, where most weights fall between two 256ths: 333 rows for
    // 200, 517 columns for 320, and 450 rows, prescaled by 2 first.
    const Case cases[] = {
        {200, 333, {{0, 0, 0}, {0, 1, 103}, {1, 1, 0}, {1, 2, 154}, {2, 3, 52}, {2, 3, 206}}},
        {320, 517, {{0, 0, 0}, {0, 1, 110}, {1, 2, 12}, {1, 2, 171}, {2, 3, 73}, {2, 3, 231}}},
        {200, 450, {{0, 0, 0}, {0, 0, 0}, {0, 1, 185}, {1, 1, 0}, {1, 2, 128}, {2, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const auto taps = picture::SharpScaler::taps(c.source, c.output);
        EXPECT_EQ(std::vector<Tap>(taps.begin(), taps.begin() + 6), c.first);
    }
}

TEST(SharpScaler, ScalesAPictureOfTwoHalvesWithAtMostTwoSoftenedRowsBetween) {
    std::vector<uint8_t> memory(65536, 0);
    // Offset 64000 is 200 * 320, the end of the picture, so rows 100 to 199 hold colour 1.
    std::fill(memory.begin() + 100 * 320, memory.begin() + 64000, 1);
    std::array<uint32_t, 256> colours{};
    colours[0] = 0x00FF0000;
    colours[1] = 0x000000FF;
    const int width = 640, height = 480; // 2x across, 2.4x down
    picture::SharpScaler scaler;
    scaler.resize(width, height);
    // Eight spare pixels end each row, and their filler shows any write past the width.
    std::vector<uint32_t> out(std::size_t(width + 8) * height, 0x12345678);
    scaler.scale(memory.data(), colours, out.data(), width + 8);
    std::vector<uint32_t> softened;
    for (int y = 0; y < height; ++y) {
        const uint32_t first = out[std::size_t(y) * (width + 8)];
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(out[std::size_t(y) * (width + 8) + x], first) << x << "," << y;
        }
        ASSERT_EQ(out[std::size_t(y) * (width + 8) + width], 0x12345678u); // pitch respected
        if (y < 239) {
            ASSERT_EQ(first, colours[0]) << y;
        } else if (y > 240) {
            ASSERT_EQ(first, colours[1]) << y;
        } else if (first != colours[0] && first != colours[1]) {
            softened.push_back(first);
            // Green and the top byte are 0 in both colours, so a bit there would have spilled over
            // from a neighbouring channel during the mix.
            EXPECT_EQ(first & 0xFF00FF00u, 0u); // a mix of red and blue only
        }
    }
    // Rows 239 and 240 sit on the meeting: the first still mostly red.
    ASSERT_EQ(softened.size(), 2u);
    // Row 239 maps to 239.5 * 400 / 480 - 0.5 = 199.083 in doubled rows, about 8% blue; row 240
    // maps to 199.917, about 92% blue.
    EXPECT_GT(softened[0] >> 16, softened[0] & 0xFF);
    EXPECT_LT(softened[1] >> 16, softened[1] & 0xFF);
}

TEST(SharpScaler, OddWidthsSmoothAcrossToo) {
    std::vector<uint8_t> memory(65536, 0);
    for (int y = 0; y < 200; ++y) {
        for (int x = 160; x < 320; ++x) {
            memory[y * 320 + x] = 1;
        }
    }
    std::array<uint32_t, 256> colours{};
    colours[0] = 0xFF000000;
    colours[1] = 0xFFFFFFFF;
    picture::SharpScaler scaler;
    scaler.resize(500, 375);
    std::vector<uint32_t> out(500 * 375);
    scaler.scale(memory.data(), colours, out.data(), 500);
    for (int x = 0; x < 500; ++x) {
        const uint32_t v = out[x];
        // The edge lies between columns 159 and 160. Output 249 maps to 249.5 * 320 / 500 - 0.5 =
        // 159.18 and output 250 to 159.82, so these two alone mix black and white.
        if (x < 249) {
            ASSERT_EQ(v, colours[0]) << x;
        } else if (x > 250) {
            ASSERT_EQ(v, colours[1]) << x;
        }
        // Each channel mixed alike: a grey.
        ASSERT_EQ(v & 0xFF, (v >> 8) & 0xFF);
        ASSERT_EQ(out[374 * 500 + x], v); // every row the same
    }
}
