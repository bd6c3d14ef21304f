// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/screen_shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace host;

// Checks the arithmetic that places a 320x200 picture in a window, and the copy that turns its
// colour indices into pixels. The copy is run on marked bytes and read back at a different row
// length. The shape tests feed window or desktop sizes to pure functions and compare whole
// rectangles or scale numbers. Without a shape argument a scale of k means 320k by 240k; with
// SQUARE_PIXELS it means 320k by 200k.
TEST(Picture, ConvertsDisplayMemoryRowByRowIntoAnyPitch) {
    std::vector<uint8_t> memory(65536);
    memory[0] = 1;
    memory[319] = 2;
    // Byte 199 * 320 + 5 lies in the last row, and must land at 199 * 330 + 5, since source rows
    // advance by 320 and output rows by 330.
    memory[199 * 320 + 5] = 3;
    std::array<uint32_t, 256> colours{};
    colours[1] = 0x11;
    colours[2] = 0x22;
    colours[3] = 0x33;
    std::vector<uint32_t> pixels(330 * 200, 0xDEAD);
    picture::convertPicture(memory.data(), colours, pixels.data(), 330);
    EXPECT_EQ(pixels[0], 0x11u);
    EXPECT_EQ(pixels[319], 0x22u);
    EXPECT_EQ(pixels[320], 0xDEADu); // beyond the row, left alone
    EXPECT_EQ(pixels[199 * 330 + 5], 0x33u);
}

TEST(Picture, FourThreeAreaCentredWithBordersForOtherShapes) {
    const struct {
        int w, h;
        picture::Rect area;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {240, 0, 1440, 1080}}, {1280, 480, {320, 0, 640, 480}},
        {640, 600, {0, 60, 640, 480}},      {641, 481, {0, 0, 641, 480}},
    };
    for (const auto& c : cases) {
        // For 1920x1080 the height limits: 1080 * 4 / 3 = 1440 wide, leaving (1920 - 1440) / 2 =
        // 240 each side. For 641x481 the one spare row halves to a border of 0.
        EXPECT_EQ(picture::letterbox(c.w, c.h), c.area) << c.w << "x" << c.h;
    }
}

TEST(Picture, DefaultScaleIsTheLargestThatFitsButAtLeastTwo) {
    EXPECT_EQ(picture::defaultScale(1920, 1050), 4);
    EXPECT_EQ(picture::defaultScale(1280, 1024), 4);
    EXPECT_EQ(picture::defaultScale(2560, 1400), 5);
    // 1024 / 320 gives 3 but 700 / 240 gives 2, and the smaller counts.
    EXPECT_EQ(picture::defaultScale(1024, 700), 2);
    EXPECT_EQ(picture::defaultScale(800, 600), 2);
    EXPECT_EQ(picture::defaultScale(320, 240), 2);
}

TEST(Picture, AScaleThatDoesNotFitTheDesktopBecomesTheLargestThatDoes) {
    // 1600x1200 on a 1080-line screen becomes 1280x960; one that fits
    // exactly stays; where not even 1 fits, the window is still 320x240.
    const struct {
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
    // 1080 / 200 allows 5 here, where 4:3 rows would allow 1080 / 240 = 4.
    EXPECT_EQ(picture::fittingScale(6, 1920, 1080, picture::SQUARE_PIXELS), 5);
}

TEST(Picture, WholeNumberPrescaleIsTheLargestThatFitsTheArea) {
    // Each axis takes its own multiple: 1280 / 320 = 4 and 960 / 200 = 4, but 1600x1200 gives 5
    // across and 6 down. It never drops below 1, as 300x225 shows.
    EXPECT_EQ(picture::sharpPrescale({0, 0, 1280, 960}), (picture::Size{1280, 800}));
    EXPECT_EQ(picture::sharpPrescale({0, 0, 1600, 1200}), (picture::Size{1600, 1200}));
    EXPECT_EQ(picture::sharpPrescale({0, 0, 320, 240}), (picture::Size{320, 200}));
    EXPECT_EQ(picture::sharpPrescale({0, 0, 300, 225}), (picture::Size{320, 200}));
}
