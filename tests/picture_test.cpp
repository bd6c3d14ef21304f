// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/video_system.h"
#include "host/picture/dac_colours.h"
#include "host/picture/screen_shape.h"
#include "host/picture/sharp_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace host;

TEST(Picture, DacLevelsBecomeEightBitsAsTheConverterReadsThem) {
    std::array<uint8_t, 768> dac{};
    // Pairs of a 6-bit level and the 8-bit value expected for it. They agree with level * 4 +
    // level / 16: 32 gives 128 + 2 = 130, and 63 gives 252 + 3 = 255, so full brightness is
    // reached.
    const uint8_t levels[][2] = {{0, 0},    {1, 4},    {16, 65}, {31, 125},
                                 {32, 130}, {62, 251}, {63, 255}};
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        dac[i * 3] = levels[i][0];
        dac[i * 3 + 1] = levels[i][0];
        dac[i * 3 + 2] = levels[i][0];
    }
    // The entries above are greys and would pass with red and blue swapped. This one has three
    // different levels, so it fixes the channel order: FF alpha, FF red, 82h (130) green, 00 blue.
    dac[200 * 3] = 63; // red 63, green 32, blue 0
    dac[200 * 3 + 1] = 32;
    const auto colours = picture::dacColours(dac);
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        const uint32_t v = levels[i][1];
        EXPECT_EQ(colours[i], 0xFF000000u | v << 16 | v << 8 | v) << int(levels[i][0]);
    }
    EXPECT_EQ(colours[200], 0xFFFF8200u);
}

TEST(Picture, ConvertsDisplayMemoryRowByRowIntoAnyPitch) {
    std::vector<uint8_t> memory(65536);
    memory[0] = 1;
    memory[319] = 2;
    // The last row's sixth pixel. In display memory rows are 320 bytes apart, so it sits at 199 *
    // 320 + 5; in the output it must turn up at 199 * 330 + 5.
    memory[199 * 320 + 5] = 3;
    std::array<uint32_t, 256> colours{};
    colours[1] = 0x11;
    colours[2] = 0x22;
    colours[3] = 0x33;
    // Each output row has 10 pixels more than the picture is wide. The filler value shows whether
    // the conversion writes into that gap.
    std::vector<uint32_t> pixels(330 * 200, 0xDEAD);
    picture::convertPicture(memory.data(), colours, pixels.data(), 330);
    EXPECT_EQ(pixels[0], 0x11u);
    EXPECT_EQ(pixels[319], 0x22u);
    EXPECT_EQ(pixels[320], 0xDEADu); // beyond the row, left alone
    EXPECT_EQ(pixels[199 * 330 + 5], 0x33u);
}

TEST(Picture, FourThreeAreaCentredWithBordersForOtherShapes) {
    // The tighter side decides. 1920x1080 is limited by height: 1080 * 4 / 3 = 1440 wide, leaving
    // (1920 - 1440) / 2 = 240 at the left. 641x481 is limited by width: 641 * 3 / 4 = 480.75, cut
    // to 480, and the odd row left over halves to a border of 0.
    const struct {
        int w, h;
        picture::Rect area;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}}, {1280, 480, {320, 0, 640, 480}},
        {640, 600, {0, 60, 640, 480}},      {641, 481, {0, 0, 641, 480}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture::letterbox(c.w, c.h), c.area) << c.w << "x" << c.h;
    }
}

TEST(Picture, DefaultScaleIsTheLargestThatFitsButAtLeastTwo) {
    // The smaller quotient counts, rounded down: 1920 / 320 = 6 but 1050 / 240 = 4.375, so 4.
    EXPECT_EQ(picture::defaultScale(1920, 1050), 4);
    EXPECT_EQ(picture::defaultScale(1280, 1024), 4);
    EXPECT_EQ(picture::defaultScale(2560, 1400), 5);
    EXPECT_EQ(picture::defaultScale(1024, 700), 2);
    EXPECT_EQ(picture::defaultScale(800, 600), 2);
    // Only 1x fits here; the default is raised to 2 all the same. fittingScale, tested next, goes
    // down to 1 instead.
    EXPECT_EQ(picture::defaultScale(320, 240), 2);
}

TEST(Picture, AScaleThatDoesNotFitTheDesktopBecomesTheLargestThatDoes) {
    // 1600x1200 on a 1080-line screen becomes 1280x960; one that fits
    // exactly stays; where not even 1 fits, the window is still 320x240.
    const struct {
        // A wish is lowered but not raised: 3 stays 3 on 1920x1080 although 4 would fit. One
        // missing pixel is enough to lose a step: 2 needs 640 columns, so a width of 639 gives 1.
        int wanted, width, height, scale;
    } cases[] = {
        {5, 1920, 1080, 4}, {4, 1920, 1080, 4}, {3, 1920, 1080, 3}, {16, 1280, 1024, 4},
        {2, 1280, 1024, 2}, {6, 1920, 1440, 6}, {2, 639, 480, 1},   {3, 320, 239, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture::fittingScale(c.wanted, c.width, c.height), c.scale)
            << c.wanted << " on " << c.width << "x" << c.height;
    }
}

TEST(Picture, SquarePixelsTakeTheLargestWholeMultipleThatFits) {
    // With square pixels the picture is 320x200 and grows in whole steps. For 1000x1000, 1000 /
    // 320 allows 3x, or 960x600, with borders of 20 and 200. Odd remainders round down: (639 -
    // 320) / 2 = 159. Below 1x the whole-step rule gives way to the shape: 150 rows take 150 * 16
    // / 10 = 240 columns.
    const struct {
        int width, height;
        picture::Rect area;
    } cases[] = {
        {1280, 800, {0, 0, 1280, 800}},    // exactly 4x
        {1280, 960, {0, 80, 1280, 800}},   // a 4:3 window: borders above and below
        {1000, 1000, {20, 200, 960, 600}}, // 3x, centred
        {639, 399, {159, 99, 320, 200}},   // 1x where 2x does not fit
        {300, 150, {30, 0, 240, 150}},     // not even 1x: the 16:10 area that fits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(picture::letterbox(c.width, c.height, picture::SQUARE_PIXELS), c.area)
            << c.width << "x" << c.height;
    }
    EXPECT_EQ(picture::defaultScale(1280, 1024, picture::SQUARE_PIXELS), 4);
    // The height unit is 200 here, not 240: 1920 / 320 = 6 but 1080 / 200 = 5.4, so the wanted 6
    // becomes 5.
    EXPECT_EQ(picture::fittingScale(6, 1920, 1080, picture::SQUARE_PIXELS), 5);
}

TEST(Picture, WholeNumberPrescaleIsTheLargestThatFitsTheArea) {
    // Each axis takes its own whole factor. Across, 1280 / 320 = 4; down, 960 / 200 = 4.8, cut to
    // 4, which gives 800 rows and leaves the rest to a later stretch.
    EXPECT_EQ(picture::sharpPrescale({0, 0, 1280, 960}), (picture::Size{1280, 800}));
    EXPECT_EQ(picture::sharpPrescale({0, 0, 1600, 1200}), (picture::Size{1600, 1200}));
    EXPECT_EQ(picture::sharpPrescale({0, 0, 320, 240}), (picture::Size{320, 200}));
    // Neither axis holds the source once, yet the factor does not drop below 1, so the result is
    // larger than the area.
    EXPECT_EQ(picture::sharpPrescale({0, 0, 300, 225}), (picture::Size{320, 200}));
}

TEST(SharpScaler, WholeNumberScalesAreExactCopiesOfTheirPixels) {
    for (int k : {1, 2, 3, 5}) {
        const auto taps = picture::SharpScaler::taps(200, 200 * k);
        for (int i = 0; i < 200 * k; ++i) {
            // At a whole factor k, output row i comes from source row i / k alone. With k = 3,
            // rows 0 to 2 all read row 0, with weight 0 and both taps on the same row.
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
        // Counts the mixed output rows by the upper of the two source rows they join.
        std::vector<int> softenedAt(200, 0);
        for (int i = 0; i < out; ++i) {
            const auto& t = taps[i];
            if (i > 0) {
                ASSERT_GE(t.first, taps[i - 1].first); // top to bottom
            }
            if (t.weight == 0) {
                ASSERT_EQ(t.first, t.second);
            } else {
                // A mixed row may join direct neighbours only; a wider gap would skip a source
                // row.
                ASSERT_EQ(t.second, t.first + 1);
                ASSERT_LT(t.weight, 256);
                ++softenedAt[t.first];
            }
        }
        // The smoothed step is less than twice: where two source rows meet
        // at most two output rows are mixed, and nowhere else.
        EXPECT_LE(*std::max_element(softenedAt.begin(), softenedAt.end()), 2);
        // Without this check, a scaler that mixes nothing and merely repeats rows would pass the
        // limit of two.
        EXPECT_GT(std::accumulate(softenedAt.begin(), softenedAt.end(), 0), 0);
        // The outermost source rows must both be reached, so the picture is not cropped at either
        // end.
        EXPECT_EQ(taps.front().first, 0);
        EXPECT_EQ(taps.back().first, 199);
    }
}

TEST(SharpScaler, ScalesAPictureOfTwoHalvesWithAtMostTwoSoftenedRowsBetween) {
    std::vector<uint8_t> memory(65536, 0);
    // Rows 0-99 stay colour 0 and rows 100-199 become colour 1; 64000 is 320 * 200, the end of the
    // visible picture.
    std::fill(memory.begin() + 100 * 320, memory.begin() + 64000, 1);
    std::array<uint32_t, 256> colours{};
    colours[0] = 0x00FF0000;
    colours[1] = 0x000000FF;
    const int width = 640, height = 480; // 2x across, 2.4x down
    picture::SharpScaler scaler;
    scaler.resize(width, height);
    // Eight spare pixels a row hold a filler, to catch writes past the width.
    std::vector<uint32_t> out(std::size_t(width + 8) * height, 0x12345678);
    scaler.scale(memory.data(), colours, out.data(), width + 8);
    std::vector<uint32_t> softened;
    for (int y = 0; y < height; ++y) {
        const uint32_t first = out[std::size_t(y) * (width + 8)];
        for (int x = 0; x < width; ++x) {
            ASSERT_EQ(out[std::size_t(y) * (width + 8) + x], first) << x << "," << y;
        }
        ASSERT_EQ(out[std::size_t(y) * (width + 8) + width], 0x12345678u); // pitch respected
        // The halves meet at 100 * 2.4 = 240, the edge between output rows 239 and 240. Just those
        // two may be mixed; rows further away must be exact.
        if (y < 239) {
            ASSERT_EQ(first, colours[0]) << y;
        } else if (y > 240) {
            ASSERT_EQ(first, colours[1]) << y;
        } else if (first != colours[0] && first != colours[1]) {
            softened.push_back(first);
            EXPECT_EQ(first & 0xFF00FF00u, 0u); // a mix of red and blue only
        }
    }
    // Rows 239 and 240 sit on the meeting: the first still mostly red.
    ASSERT_EQ(softened.size(), 2u);
    // Red is in bits 16-23 and blue in bits 0-7, so comparing the two shows which half weighs
    // more.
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
    // 500 / 320 = 1.5625, so the edge at source column 160 lands at 250, and only columns 249 and
    // 250 may be mixed. The height is fractional too, but the source rows are all alike, so mixing
    // them changes nothing.
    scaler.resize(500, 375);
    std::vector<uint32_t> out(500 * 375);
    scaler.scale(memory.data(), colours, out.data(), 500);
    for (int x = 0; x < 500; ++x) {
        const uint32_t v = out[x];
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

TEST(VideoSystem, TriesOnlyTheDisplaysTheEnvironmentNames) {
    // SDL tries a comma-separated list from left to right. The display servers that are named come
    // first, x11 before wayland, and kmsdrm closes the list in each case.
    EXPECT_EQ(live::videoDrivers(":0", nullptr), "x11,kmsdrm");
    EXPECT_EQ(live::videoDrivers(nullptr, "wayland-0"), "wayland,kmsdrm");
    EXPECT_EQ(live::videoDrivers(":1", "wayland-0"), "x11,wayland,kmsdrm");
    EXPECT_EQ(live::videoDrivers("", ""), "kmsdrm");
    EXPECT_EQ(live::videoDrivers(nullptr, nullptr), "kmsdrm");
}
