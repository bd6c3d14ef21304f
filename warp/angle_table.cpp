// SPDX-License-Identifier: GPL-2.0-or-later
#include "warp/angle_table.h"

#include <cmath>

AngleTable angleTable;

namespace {
// Pi with a 40-bit mantissa: the precision the table has always been built with.
constexpr double PI_40 = 3.1415926535883;
} // namespace

void buildAngleTable() {
    for (int i = 0; i < 360; ++i) {
        double x = i * PI_40;
        x = x / 180;
        angleTable[i].sine = static_cast<Fixed>(std::trunc(std::sin(x) * 65536));
        x = i * PI_40;
        x = x / 180;
        angleTable[i].cosine = static_cast<Fixed>(std::trunc(std::cos(x) * 65536));
    }
}
