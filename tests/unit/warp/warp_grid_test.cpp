// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/layer.h"
#include "tests/support/fixed_points.h"
#include "tests/support/kernel_reference.h"
#include "warp/tunnel_map.h"
#include "warp/warp_grid.h"

#include <gtest/gtest.h>

using reference::OwnedLayer;
using reference::TestRandom;

namespace {

// The outline whose every grid point is the screen pixel it belongs to.
const WarpQuad IDENTITY_QUAD{px(0, 0),     px(160, 0),   px(320, 0),
                             px(320, 100), px(320, 200), px(160, 200),
                             px(0, 200),   px(0, 100),   0};

// The three warp scroller scenes' outlines.
const WarpQuad SCROLLER_QUADS[] = {
    {px(0, 50), px(160, -100), px(319, 50), px(319, 100), px(319, 149), px(160, 299), px(0, 149),
     px(0, 100), -2},
    {px(0, 0), px(160, -100), px(319, 0), px(159, 100), px(159, 199), px(159, 99), px(159, 199),
     px(160, 100), -320},
    {px(-80, 0), px(160, -50), px(399, 0), px(239, 100), px(399, 199), px(160, 249), px(-80, 199),
     px(80, 100), 2},
};

// Points lie row by row, and a row has one point more than it has cells, hence the stride of
// GRID_COLUMNS + 1: with 40 columns, point (20, 25) is entry 25 * 41 + 20 = 1045.
const FixedPoint& gridPoint(int i, int j) {
    return warpGrid[j * (GRID_COLUMNS + 1) + i];
}

// Tests draw into target and, where they compare whole layers, have the reference mapper draw into
// expected. warpGrid and DrawTarget are globals, so the first is reset before a test and the
// second cleared after it.
class WarpGridTest : public ::testing::Test {
  protected:
    OwnedLayer source;
    OwnedLayer target;
    OwnedLayer expected;
    void SetUp() override {
        resetWarpGrid();
        TestRandom(99).fill(source, 256);
    }
    // DrawTarget may still refer to this fixture's target, which dies with the fixture, so the
    // global must not keep it.
    void TearDown() override { DrawTarget = LayerRef{nullptr, 0}; }

    // Draws through warpGrid both ways and compares every byte of the block.
    void expectLikeReference(uint16_t sourceStart, uint16_t targetStart, int rows = GRID_ROWS,
                             int cols = GRID_COLUMNS, const FixedPoint* grid = warpGrid) {
        // Both layers start with the same noise, not zeros, so a byte that one mapper writes and
        // the other leaves alone shows up as a difference.
        TestRandom(5).fill(target, 256);
        expected.bytes = target.bytes;
        reference::drawWarpGrid(source.at(sourceStart), expected.at(targetStart), rows, cols, grid);
        DrawTarget = target.at(targetStart);
        drawWarpGrid(source.at(sourceStart), static_cast<int16_t>(rows), static_cast<int16_t>(cols),
                     grid);
        // ASSERT leaves only this helper, so a caller's loop goes on to its next starts after a
        // failure.
        ASSERT_EQ(target.bytes, expected.bytes)
            << "source start " << sourceStart << ", target start " << targetStart;
    }
};

} // namespace

TEST_F(WarpGridTest, IdentityQuadGivesEveryPixelItsOwnPosition) {
    setupWarpGrid(IDENTITY_QUAD);
    for (int j = 0; j <= GRID_ROWS; ++j) {
        for (int i = 0; i <= GRID_COLUMNS; ++i) {
            ASSERT_EQ(gridPoint(i, j).x, px(8 * i)) << i << "," << j;
            ASSERT_EQ(gridPoint(i, j).y, px(8 * j)) << i << "," << j;
        }
    }
    DrawTarget = target.at();
    drawWarpGrid(source.at(), GRID_ROWS, GRID_COLUMNS, warpGrid);
    EXPECT_TRUE(
        std::equal(target.bytes.begin(), target.bytes.begin() + 64000, source.bytes.begin()));
    // The picture fills 320 x 200 = 64000 of the block's 65536 bytes; the 1536 behind it must keep
    // the zeros target was created with.
    EXPECT_EQ(std::vector<uint8_t>(target.bytes.begin() + 64000, target.bytes.end()),
              std::vector<uint8_t>(1536, 0));
}

TEST_F(WarpGridTest, FirstScrollerQuadPoints) {
    setupWarpGrid(SCROLLER_QUADS[0]);
    // Halfway between the edges at x 0 and 319 is 159.5, or 0x9F8000 in 16.16; truncation along
    // the way leaves it 12 units short.
    EXPECT_EQ(static_cast<uint32_t>(gridPoint(20, 0).x), 0x9F7FF4u);
    // The top curve's middle is 50 / 4 - 100 / 2 + 50 / 4 = -25, whose high half is 0xFFE7; the
    // cast lets a negative value be compared by its bits.
    EXPECT_EQ(static_cast<uint32_t>(gridPoint(20, 0).y), 0xFFE70000u);
    EXPECT_EQ(static_cast<uint32_t>(gridPoint(20, 25).x), 0x9F7FF4u);
    EXPECT_EQ(static_cast<uint32_t>(gridPoint(20, 25).y), 0xDFFFF2u);
    // The corners are the quad's, up to the curves' truncation.
    EXPECT_EQ(gridPoint(0, 0).x, 0);
    EXPECT_EQ(gridPoint(0, 0).y, px(50));
    EXPECT_NEAR(gridPoint(40, 0).x, px(319), 64);
    EXPECT_NEAR(gridPoint(40, 25).y, px(149), 64);
}

TEST_F(WarpGridTest, EdgeCurveIsTheQuadraticBezierUpToTruncation) {
    FixedPoint out[41];
    const FixedPoint start = px(0, 50);
    const FixedPoint end = px(319, 50);
    const FixedPoint control = px(160, -100);
    buildEdgeCurve(start, end, control, 40, out);
    EXPECT_EQ(out[0].x, start.x);
    EXPECT_EQ(out[0].y, start.y);
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        // At i = 20 the weights are 1/4, 1/2 and 1/4, which makes x 80 + 79.75 = 159.75 and y -25.
        // The 0.002 allowed below is about 131 units of 16.16.
        const double x = (1 - t) * (1 - t) * 0 + 2 * t * (1 - t) * 160 + t * t * 319;
        const double y = (1 - t) * (1 - t) * 50 + 2 * t * (1 - t) * -100 + t * t * 50;
        EXPECT_NEAR(out[i].x / 65536.0, x, 0.002) << i;
        EXPECT_NEAR(out[i].y / 65536.0, y, 0.002) << i;
    }
}

TEST_F(WarpGridTest, FillInterpolatesBetweenTheEdgeCurves) {
    // Two rows and two columns of cells, hand-made edges.
    FixedPoint left[3] = {px(0, 0), px(10, 0), px(20, 0)};
    FixedPoint right[3] = {px(100, 0), px(110, 0), px(121, 0)};
    FixedPoint top[3] = {px(0, 5), px(0, 6), px(0, 7)};
    FixedPoint bottom[3] = {px(0, 45), px(0, 46), px(0, 48)};
    FixedPoint grid[9];
    fillWarpGrid(2, 2, left, right, top, bottom, grid);
    // Point (i, j) is (left[j] + i * (right[j] - left[j]) / 2, top[i] + j * (bottom[i] - top[i]) /
    // 2).
    const Fixed half = 32768;
    // Stored as j * 3 + i. Entry 5 is point (2, 1): x is right[1] = 110, y is 7 + (48 - 7) / 2 =
    // 27.5. The odd spans, 41 here and 101 in entry 7, would expose a lost half.
    const FixedPoint expected[9] = {
        px(0, 5),    px(50, 6),
        px(100, 7),  px(10, 25),
        px(60, 26),  {px(110), px(27) + half},
        px(20, 45),  {px(70) + half, px(46)},
        px(121, 48),
    };
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(grid[k].x, expected[k].x) << k;
        EXPECT_EQ(grid[k].y, expected[k].y) << k;
    }
}

TEST_F(WarpGridTest, SeamCorrections) {
    struct Case {
        Fixed tl, tr, bl, br; // x coordinates; y runs 0 to 8 on both sides
        Fixed drawnTl, drawnTr, drawnBl;
    };
    // In the first case -150 and 470 are 620 apart and -151 and 471 are 622, so the top goes to
    // -150 + 640 = 490 and -151 + 640 = 489. A vertical gap must exceed 320, while an edge counts
    // from 320 on.
    const Case cases[] = {
        // Both vertical pairs far apart: the top corners move by 640.
        {px(-150), px(-151), px(470), px(471), px(490), px(489), px(470)},
        // Exactly 320 apart is not far enough.
        {px(0), px(1), px(320), px(321), px(0), px(1), px(320)},
        // C: the top edge spans 320 or more: TL moves by 320.
        {px(0), px(320), px(0), px(1), px(320), px(320), px(0)},
        // D: the bottom edge spans 320 or more: BL by 320 and TL by 640.
        {px(0), px(1), px(0), px(320), px(640), px(1), px(320)},
    };
    for (const Case& c : cases) {
        FixedPoint grid[4] = {{c.tl, 0}, {c.tr, 0}, {c.bl, px(8)}, {c.br, px(8)}};
        FixedPoint drawn[4] = {{c.drawnTl, 0}, {c.drawnTr, 0}, {c.drawnBl, px(8)}, {c.br, px(8)}};
        TestRandom(1).fill(target, 256);
        expected.bytes = target.bytes;
        drawWarpCell(0, grid, 1, source.at(), target.at(), 0, 0, 8, 8);
        // The corrected cell drawn without any correction left to make.
        reference::OwnedLayer plain = expected;
        reference::drawWarpCell(0, drawn, 1, source.at(), plain.at(), 0, 0, 8, 8);
        reference::drawWarpCell(0, grid, 1, source.at(), expected.at(), 0, 0, 8, 8);
        EXPECT_EQ(target.bytes, expected.bytes) << c.tl / 65536;
        // Agreeing with the reference alone would not prove the table's corrected corners; this
        // check does.
        EXPECT_EQ(target.bytes, plain.bytes) << c.tl / 65536;
    }
}

TEST_F(WarpGridTest, SourceStartWrapsAtTheEndOfTheBlock) {
    setupWarpGrid(IDENTITY_QUAD);
    DrawTarget = target.at();
    drawWarpGrid(source.at(65535), GRID_ROWS, GRID_COLUMNS, warpGrid);
    EXPECT_EQ(target.bytes[0], source.bytes[65535]);
    EXPECT_EQ(target.bytes[1], source.bytes[0]);
    // Source offsets are taken modulo 65536: target pixel 320 reads 65535 + 320 - 65536 = 319.
    EXPECT_EQ(target.bytes[320], source.bytes[319]);
}

TEST_F(WarpGridTest, MatchesTheLiteralMapperOnTheShowsGridsAndWrappingStarts) {
    const uint16_t sourceStarts[] = {0, 65535, 64000, 12345, 65216};
    const uint16_t targetStarts[] = {0, 1, 1600, 65535, 40000};
    for (const WarpQuad& quad : SCROLLER_QUADS) {
        setupWarpGrid(quad);
        for (int k = 0; k < 5; ++k) {
            expectLikeReference(sourceStarts[k], targetStarts[k]);
        }
    }
    for (bool useDistance : {false, true}) {
        buildTunnelMap(useDistance, 1.0);
        for (int k = 0; k < 5; ++k) {
            expectLikeReference(sourceStarts[k], targetStarts[k]);
        }
    }
}

TEST_F(WarpGridTest, MatchesTheLiteralMapperOnWildGrids) {
    // Random points anywhere, including ones that set off every seam test,
    // and positions far outside the picture.
    TestRandom random(1234);
    for (int round = 0; round < 4; ++round) {
        for (FixedPoint& point : warpGrid) {
            // The shift keeps the sign and narrows the range by a factor of four each round: x can
            // span ±32768 pixels at first and at most ±512 in the last, y half of that.
            point.x = static_cast<Fixed>(random.next() * 97u) >> (round * 2);
            point.y = static_cast<Fixed>(random.next() * 89u) >> (round * 2 + 1);
        }
        expectLikeReference(static_cast<uint16_t>(random.next()),
                            static_cast<uint16_t>(random.next()));
    }
}

TEST_F(WarpGridTest, GridsOfOtherCellSizesAreDrawnToo) {
    // 7 x 3 cells: cells of 46 x 67 pixels, the last ones cut short.
    static FixedPoint grid[8 * 4];
    TestRandom random(77);
    for (FixedPoint& point : grid) {
        // x runs from -40 to just under 360 and y from -30 to just under 230, so points can fall
        // outside the picture on all sides.
        point.x = static_cast<Fixed>(random.next() % px(400)) - px(40);
        point.y = static_cast<Fixed>(random.next() % px(260)) - px(30);
    }
    // 46 and 67 are 320 / 7 and 200 / 3 rounded up, which leaves the last column 320 - 6 * 46 = 44
    // pixels wide and the last row 66 high.
    expectLikeReference(300, 17, 3, 7, grid);
    expectLikeReference(0, 0, 25, 40, warpGrid);
}
