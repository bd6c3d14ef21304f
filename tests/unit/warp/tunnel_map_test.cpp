// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/fixed_points.h"
#include "warp/tunnel_map.h"
#include "warp/warp_grid.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks the table that gives each point of the warp grid its place in the tunnel texture: x
// follows the angle around the screen centre, and y the distance from it or, in the other form, a
// depth that shrinks with distance. The grid is one shared array stored row by row, so a test has
// to build the map before it reads points, and each build replaces the last. Values are compared
// in pixels, with a small tolerance.
const FixedPoint& point(int i, int j) {
    return warpGrid[j * (GRID_COLUMNS + 1) + i];
}
double pixels(Fixed f) {
    return f / 65536.0;
}

// Texture x and, for the depth form and for the distance form, texture y.
struct Expected {
    int i;
    int j;
    double x;
    double distance;
    double depth;
};

// A full turn is 640 pixels of texture x: straight up is 0 and straight down 320. Rows 12 and 13
// lie on either side of the centre, which falls between them.
const Expected POINTS[] = {
    {0, 0, 103.10, 196.47, 6.29},    {20, 12, 0.0, 4.56, 691.65},    {20, 13, 320.0, 4.56, 691.65},
    {21, 12, -112.77, 9.21, 337.50}, {21, 13, 432.77, 9.21, 337.50}, {40, 25, 423.10, 196.47, 6.29},
};

} // namespace

TEST(TunnelMap, PointsOfTheDepthAndDistanceForms) {
    for (bool useDistance : {false, true}) {
        resetWarpGrid();
        buildTunnelMap(useDistance, 1.0);
        for (const Expected& e : POINTS) {
            // The angle does not depend on the form, so x is the same in both passes.
            EXPECT_NEAR(pixels(point(e.i, e.j).x), e.x, 0.005) << e.i << "," << e.j;
            EXPECT_NEAR(pixels(point(e.i, e.j).y), useDistance ? e.distance : e.depth, 0.005)
                << e.i << "," << e.j;
        }
    }
}

TEST(TunnelMap, RangesOverTheWholeGrid) {
    // Depth peaks at the points nearest the centre and is least in the corners; distance runs the
    // other way.
    buildTunnelMap(false, 1.0);
    auto byX = [](const FixedPoint& a, const FixedPoint& b) { return a.x < b.x; };
    auto byY = [](const FixedPoint& a, const FixedPoint& b) { return a.y < b.y; };
    const auto [minX, maxX] = std::minmax_element(std::begin(warpGrid), std::end(warpGrid), byX);
    EXPECT_NEAR(pixels(minX->x), -157.45, 0.005);
    EXPECT_NEAR(pixels(maxX->x), 477.45, 0.005);
    const auto [minDepth, maxDepth] =
        std::minmax_element(std::begin(warpGrid), std::end(warpGrid), byY);
    EXPECT_NEAR(pixels(minDepth->y), 6.29, 0.005);
    EXPECT_NEAR(pixels(maxDepth->y), 691.65, 0.005);

    // The iterators above point into the grid itself, so the depth checks have to come before this
    // build overwrites it.
    buildTunnelMap(true, 1.0);
    const auto [minDistance, maxDistance] =
        std::minmax_element(std::begin(warpGrid), std::end(warpGrid), byY);
    EXPECT_NEAR(pixels(minDistance->y), 4.56, 0.005);
    EXPECT_NEAR(pixels(maxDistance->y), 196.47, 0.005);
}

TEST(TunnelMap, MirrorPointsAcrossTheVerticalCentreLine) {
    for (bool useDistance : {false, true}) {
        buildTunnelMap(useDistance, 1.0);
        for (int j = 0; j <= GRID_ROWS; ++j) {
            // Column 20 is the centre line and its own mirror image, so the pairs stop at 19 and
            // 21.
            for (int i = 0; i < 20; ++i) {
                const FixedPoint& left = point(i, j);
                const FixedPoint& right = point(40 - i, j);
                ASSERT_EQ(left.y, right.y) << i << "," << j;
                // One unit of slack for the rounding of the type.
                if (j <= 12) {
                    ASSERT_NEAR(left.x, -right.x, 1) << i << "," << j;
                } else {
                    ASSERT_NEAR(left.x + right.x, px(640), 1) << i << "," << j;
                }
            }
        }
    }
}

TEST(TunnelMap, TheSeamLiesOnTheRightHalfOfTheMiddle) {
    buildTunnelMap(false, 1.0);
    for (int i = 0; i <= GRID_COLUMNS; ++i) {
        // In column 21 the x goes from -112.77 to 432.77, a jump of 545.5. In column 20 it goes
        // from 0 to 320, the largest step without a wrap.
        const double jump = pixels(point(i, 13).x - point(i, 12).x);
        if (i > 20) {
            EXPECT_GT(jump, 545.0) << i; // the angle wraps by nearly a full turn
        } else {
            EXPECT_LE(jump, 320.0) << i;
        }
    }
    EXPECT_NEAR(pixels(point(21, 13).x - point(21, 12).x), 545.5, 0.05);
    EXPECT_NEAR(pixels(point(40, 13).x - point(40, 12).x), 634.9, 0.05);
}

TEST(TunnelMap, DistanceScaleMultipliesTheDistanceAndZeroGivesNoDepth) {
    buildTunnelMap(true, 2.0);
    EXPECT_NEAR(pixels(point(0, 0).y), 2 * 196.47, 0.01);
    // A scale of zero flattens y to 0 at every point, but the angle in x is unaffected.
    buildTunnelMap(false, 0.0);
    for (const FixedPoint& p : warpGrid) {
        ASSERT_EQ(p.y, 0);
    }
    EXPECT_NEAR(pixels(point(0, 0).x), 103.10, 0.005);
}
