// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/layer.h"
#include "tests/support/fixed_points.h"
#include "tests/support/test_pc.h"
#include "text/glyph_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

class BezierDotsTest : public ::testing::Test {
  protected:
    TestPc pc;
    std::vector<uint8_t> layer = std::vector<uint8_t>(LAYER_BYTES, 0);

    void SetUp() override {
        setGraphicsMode();
        DrawTarget = LayerRef{layer.data(), 0};
    }

    // The offsets that hold colour.
    std::set<uint32_t> marked(uint8_t colour) const {
        std::set<uint32_t> found;
        for (uint32_t o = 0; o < LAYER_BYTES; ++o) {
            if (layer[o] == colour) {
                found.insert(o);
            }
        }
        return found;
    }
    std::set<uint32_t> anyMarked() const {
        std::set<uint32_t> found;
        for (uint32_t o = 0; o < LAYER_BYTES; ++o) {
            if (layer[o] != 0) {
                found.insert(o);
            }
        }
        return found;
    }
};

FixedPoint raw(Fixed x, Fixed y) {
    return FixedPoint{x, y};
}

// A stroke that stays on one point puts all its dots on that point.
void dotAt(FixedPoint p) {
    drawBezierDots(p, p, p, GLYPH_DOT_STEPS, 7);
}

// Pixel (x, y), its right neighbour and the pixel above, as offsets.
std::set<uint32_t> dot(int x, int y) {
    const uint16_t o = static_cast<uint16_t>(y * 320 + x);
    return {o, static_cast<uint16_t>(o + 1), static_cast<uint16_t>(o - 320)};
}

} // namespace

TEST_F(BezierDotsTest, StraightStrokeDotsStartHalfAPixelPastStartAndEndPastEnd) {
    // da and dc are half a pixel: dot i lies at x = i + 0.5, integer x = i.
    drawBezierDots(px(0, 100), px(64, 100), px(32, 100), 64, 9);
    std::set<uint32_t> expected;
    for (int i = 0; i <= 64; ++i) {
        expected.merge(dot(i, 100));
    }
    EXPECT_EQ(marked(9), expected);
    EXPECT_EQ(anyMarked().size(), expected.size());
}

TEST_F(BezierDotsTest, CurveDotsFollowTheWholeStepConstruction) {
    // da = (1, 0) and dc = (0, 1) pixel: dot i is ((c - a) / 64) * i + a with
    // a = (i + 1, 0) and c = (64, i + 1).
    drawBezierDots(px(0, 0), px(64, 64), px(64, 0), 64, 5);
    EXPECT_EQ(layer[1 * 1 + 0 * 320], 5); // i = 0: (1, 0)
    EXPECT_EQ(layer[48 + 16 * 320], 5);   // i = 32: (48.5, 16.5)
    EXPECT_EQ(layer[64 + 65 * 320], 5);   // i = 64: one step past end, (64, 65)
    EXPECT_EQ(layer[65 + 65 * 320], 5);   // its right neighbour
    EXPECT_EQ(layer[64 + 64 * 320], 5);   // and the pixel above
    EXPECT_EQ(layer[64 + 66 * 320], 0);
}

TEST_F(BezierDotsTest, DotsAtTheEdgesWrapInsideTheBlock) {
    dotAt(px(319, 50)); // the right neighbour is the first pixel of row 51
    EXPECT_EQ(marked(7), (std::set<uint32_t>{50 * 320 + 319, 51 * 320, 49 * 320 + 319}));

    std::fill(layer.begin(), layer.end(), 0);
    dotAt(px(10, 0)); // the pixel above lands in the tail, at 65,216 + x
    EXPECT_EQ(marked(7), (std::set<uint32_t>{10, 11, 65216 + 10}));
}

TEST_F(BezierDotsTest, DotsOutsideThePictureAreSkippedWithTheirNeighbours) {
    const FixedPoint outside[] = {
        px(-1, 50),     px(320, 50),          px(10, 200),
        px(10, -1),     raw(-1, toFixed(50)), // -1/65,536: integer part -1
        px(-30000, 100)};
    for (FixedPoint p : outside) {
        dotAt(p);
    }
    EXPECT_TRUE(anyMarked().empty());
    dotAt(px(0, 199)); // the last row is still inside
    EXPECT_EQ(marked(7), dot(0, 199));
}

TEST_F(BezierDotsTest, DrawTargetStartOffsetIsAddedAndWraps) {
    DrawTarget = LayerRef{layer.data(), 65000};
    dotAt(px(100, 10)); // 65,000 + 3,300 wraps to 2,764
    EXPECT_EQ(marked(7), (std::set<uint32_t>{2764, 2765, 2444}));
}

TEST_F(BezierDotsTest, NoStepsDrawNothing) {
    drawBezierDots(px(10, 10), px(20, 10), px(15, 10), -3, 7);
    drawBezierDots(px(10, 10), px(20, 10), px(15, 10), 0, 7);
    EXPECT_TRUE(anyMarked().empty());
    drawBezierDots(px(10, 10), px(20, 10), px(15, 10), 1, 7); // two dots
    EXPECT_FALSE(anyMarked().empty());
}
