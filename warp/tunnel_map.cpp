// SPDX-License-Identifier: GPL-2.0-or-later
#include "warp/tunnel_map.h"

#include "warp/warp_grid.h"

#include <cmath>

namespace {
// The constants with 40-bit mantissas: the precision the map has always been built with.
constexpr double PI_40 = 3.1415926535883;
constexpr double ASPECT_40 = 1.29999999999927;
} // namespace

void buildTunnelMap(bool useDistance, double distanceScale) {
    for (int i = 0; i <= GRID_COLUMNS; ++i) {
        for (int j = 0; j <= GRID_ROWS; ++j) {
            // Y is never 0, so the quotient below is always defined.
            const int x = (i * 320) / GRID_COLUMNS - 160;
            const int y = (j * 200) / GRID_ROWS - 100;
            double angle = std::atan(static_cast<double>(x) / y);
            if (y > 0) {
                angle += PI_40;
            }
            const double distance =
                std::sqrt(static_cast<double>(x * x) + (y * ASPECT_40) * y) * distanceScale;
            const double depth = distance == 0 ? 0 : (320 / distance - 1) * 10;
            FixedPoint& point = warpGrid[j * (GRID_COLUMNS + 1) + i];
            point.x = static_cast<Fixed>(std::trunc((320 * angle) / 2 / PI_40 * 131072));
            point.y = static_cast<Fixed>(std::trunc((useDistance ? distance : depth) * 65536));
        }
    }
}
