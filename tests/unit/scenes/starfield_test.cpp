// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/layer.h"
#include "raster/random.h"
#include "scenes/starfield.h"
#include "tests/support/kernel_reference.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>

using reference::OwnedLayer;

namespace {

// Points the global backLayer and textLayer at buffers the test owns, so a drawn picture can be
// compared byte by byte. Resetting the generator starts each test at the same place in the random
// sequence.
class StarfieldTest : public ::testing::Test {
  protected:
    TestPc pc;
    OwnedLayer back;
    OwnedLayer text;
    void SetUp() override {
        setGraphicsMode();
        resetRandom();
        backLayer = back.at();
        textLayer = text.at();
    }
};

// The picture built step by step with the walk kept as x and y.
std::vector<uint8_t> literalStarfield() {
    std::vector<uint8_t> b(LAYER_BYTES, 0);
    // The offset wraps within 64 KiB, so a walk may leave the picture: (10, -1) is offset -310,
    // which becomes 65226.
    auto at = [&](int x, int y) -> uint8_t& { return b[static_cast<uint16_t>(x + 320 * y)]; };
    for (int walk = 0; walk < 61; ++walk) {
        const uint16_t r = random16();
        int x = r % 320;
        // Can reach row 204, below the screen: 65535 gives x = 255, y = 204.
        int y = r / 320;
        for (int step = 0; step < 5001; ++step) {
            const uint16_t d = random16();
            if (d < 0x4000) {
                ++x;
            } else if (d < 0x8000) {
                --x;
            } else if (d < 0xC000) {
                ++y;
            } else {
                --y;
            }
            // Counts visits after the step, so the starting cell is not counted by itself. The
            // cell is a byte, and its 256th visit takes it back to 0.
            ++at(x, y);
        }
    }
    reference::blurLayer(b.data(), 4);
    for (int batch = 0; batch < 9; ++batch) {
        for (int star = 0; star < 41; ++star) {
            const uint16_t r = random16();
            const int x = r % 320;
            const int y = r / 320;
            for (int i = -3; i <= 3; ++i) {
                // Stored, not added: crosses that overlap stay at 16.
                at(x + i, y) = 16;
            }
            for (int i = -3; i <= 3; ++i) {
                at(x, y + i) = 16;
            }
        }
        // Runs once per batch, so the first batch's stars go through nine of these calls and the
        // last batch's through one.
        reference::blurLayer(b.data(), 1);
    }
    for (uint8_t& v : b) {
        v = std::min<uint8_t>(v, 15);
    }
    return b;
}

} // namespace

TEST_F(StarfieldTest, FillsBothLayersWithTheSamePictureInRange) {
    DrawTarget = back.at(); // anything but the video page
    drawStarfield();
    EXPECT_EQ(text.bytes, back.bytes);
    EXPECT_LE(*std::max_element(back.bytes.begin(), back.bytes.end()), 15);
    // Stars reach the top level, dust lies in between, most of the sky is dark.
    EXPECT_GT(std::count(back.bytes.begin(), back.bytes.end(), 15), 0);
    EXPECT_GT(std::count_if(back.bytes.begin(), back.bytes.end(),
                            [](uint8_t v) { return v > 0 && v < 15; }),
              1000);
    EXPECT_GT(std::count(back.bytes.begin(), back.bytes.end(), 0), 20000);
    EXPECT_EQ(DrawTarget.layer, VideoPage.layer);
    EXPECT_EQ(DrawTarget.start, VideoPage.start);
}

TEST_F(StarfieldTest, MatchesTheStepByStepPictureAndDrawsItsShareOfRandomValues) {
    const std::vector<uint8_t> expected = literalStarfield();
    // Taken right after the reference picture; drawing the same number of values from the same
    // start, 305,491, leads to this one next.
    const uint16_t nextAfter = random16();
    resetRandom();
    drawStarfield();
    EXPECT_EQ(back.bytes, expected);
    // 61 walks of one start and 5,001 steps, then 9 x 41 star centres.
    EXPECT_EQ(random16(), nextAfter);
}

TEST_F(StarfieldTest, SameFromAFreshStartDifferentOnTheNextCall) {
    drawStarfield();
    const std::vector<uint8_t> first = back.bytes;
    drawStarfield();
    EXPECT_NE(back.bytes, first);
    resetRandom();
    drawStarfield();
    // The layers still held the second picture, so equality also shows that old contents do not
    // enter a new one.
    EXPECT_EQ(back.bytes, first);
}
