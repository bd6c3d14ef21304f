// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/kernel_reference.h"
#include "warp/angle_table.h"
#include "warp/rotozoom.h"

#include <gtest/gtest.h>

using reference::OwnedLayer;
using reference::TestRandom;

namespace {

// Checks the routine that turns and scales one layer into another, stepping through the source by
// a fixed-point pair (a, b) per pixel around a centre. The simple turns and zooms are compared
// with source positions worked out by hand, the rest byte for byte with a reference version that
// takes the same arguments. The source is filled from a fixed seed, so each run sees the same
// picture.
class RotozoomTest : public ::testing::Test {
  protected:
    OwnedLayer source;
    OwnedLayer target;
    void SetUp() override { TestRandom(42).fill(source, 256); }

    uint8_t shown(int px, int py) { return target.bytes[py * 320 + px]; }
    uint8_t texture(int x, int y) { return source[static_cast<uint32_t>(y * 320 + x)]; }
};

} // namespace

TEST_F(RotozoomTest, UnitStepCopiesThePicture) {
    rotozoom(source.at(), target.at(), 65536, 0, 160, 100);
    EXPECT_TRUE(
        std::equal(target.bytes.begin(), target.bytes.begin() + 64000, source.bytes.begin()));
    // The picture takes 64,000 bytes of a 65,536-byte layer; the 1,536 behind it must stay
    // untouched.
    EXPECT_EQ(std::vector<uint8_t>(target.bytes.begin() + 64000, target.bytes.end()),
              std::vector<uint8_t>(1536, 0));
}

TEST_F(RotozoomTest, QuarterHalfTurnAndDoubleSize) {
    // With a = 0 and b = 1.0, a pixel to the right moves one row down in the source. From the
    // centre, x is 160 - (py - 100) = 260 - py and y is 100 + (px - 160) = px - 60, which goes
    // above the picture for px below 60.
    rotozoom(source.at(), target.at(), 0, 65536, 160, 100);
    for (int py = 0; py < 200; py += 7) {
        for (int px = 0; px < 320; px += 3) {
            ASSERT_EQ(shown(px, py), texture(260 - py, px - 60)) << px << "," << py;
        }
    }
    EXPECT_EQ(shown(160, 100), texture(160, 100));

    rotozoom(source.at(), target.at(), -65536, 0, 160, 100);
    for (int py = 0; py < 200; py += 5) {
        for (int px = 0; px < 320; px += 3) {
            ASSERT_EQ(shown(px, py), texture(320 - px, 200 - py)) << px << "," << py;
        }
    }
    EXPECT_EQ(shown(0, 0), source.bytes[64320]); // from the block's tail

    // Half a source pixel per step doubles the size: 161 falls on 160.5 and is cut to 160, while
    // 162 reaches 161. The corner is at 160 - 80 = 80 and 100 - 50 = 50.
    rotozoom(source.at(), target.at(), 32768, 0, 160, 100);
    EXPECT_EQ(shown(160, 100), texture(160, 100));
    EXPECT_EQ(shown(161, 100), texture(160, 100));
    EXPECT_EQ(shown(162, 100), texture(161, 100));
    EXPECT_EQ(shown(0, 0), texture(80, 50));
}

TEST_F(RotozoomTest, MatchesTheLiteralWalkForTheSpinAndOddSteps) {
    buildAngleTable();
    struct Step {
        Fixed a;
        Fixed b;
        uint16_t cx;
        uint16_t cy;
        uint16_t sourceStart;
        uint16_t targetStart;
    };
    std::vector<Step> steps;
    // The opening's spin, every tenth step, with the show's starts of 0.
    for (int angle = 0; angle < 360; angle += 20) {
        // The scale shrinks as the angle grows, from 360/360 at 0 degrees to 20/360 at 340.
        const int32_t s = 360 - angle;
        steps.push_back(Step{s * angleTable[angle].cosine / 360, s * angleTable[angle].sine / 360,
                             160, 100, 0, 0});
    }
    // Steps and centres that overflow 32 bits, starts that wrap the rows.
    TestRandom random(8);
    for (int k = 0; k < 12; ++k) {
        // Values in a braced list are evaluated from left to right, so the seed gives the same
        // steps on every compiler.
        steps.push_back(
            Step{static_cast<Fixed>(random.next() << 9), static_cast<Fixed>(random.next() << 8),
                 static_cast<uint16_t>(random.next()), static_cast<uint16_t>(random.next()),
                 static_cast<uint16_t>(random.next()), static_cast<uint16_t>(random.next())});
    }
    steps.push_back(Step{70000, -3000, 160, 100, 65535, 65535});
    for (const Step& step : steps) {
        OwnedLayer expected;
        // Both targets start with the same noise, so a byte that should have been left alone is
        // compared as well.
        TestRandom(3).fill(target, 256);
        expected.bytes = target.bytes;
        reference::rotozoom(source.at(step.sourceStart), expected.at(step.targetStart), step.a,
                            step.b, step.cx, step.cy);
        rotozoom(source.at(step.sourceStart), target.at(step.targetStart), step.a, step.b, step.cx,
                 step.cy);
        ASSERT_EQ(target.bytes, expected.bytes) << step.a << " " << step.b;
    }
}

TEST_F(RotozoomTest, PaintingABlockOverItselfFollowsTheWalkOrder) {
    // Copied before the call, because source and target are the same block here. Bytes written
    // early are read again later, so the result depends on the order of the walk and must match
    // the reference's.
    OwnedLayer expected = source;
    reference::rotozoom(expected.at(100), expected.at(5), 40000, 30000, 160, 100);
    rotozoom(source.at(100), source.at(5), 40000, 30000, 160, 100);
    EXPECT_EQ(source.bytes, expected.bytes);
}
