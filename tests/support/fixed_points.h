// SPDX-License-Identifier: GPL-2.0-or-later
// Pixels as the show's fixed-point numbers (16 integer bits over 16 fraction
// bits), for positions and scales a test writes by hand.
#pragma once

#include "raster/fixed.h"

// n whole pixels.
constexpr Fixed px(int n) {
    return n * 65536;
}

// The point (x, y) in whole pixels.
constexpr FixedPoint px(int x, int y) {
    return FixedPoint{px(x), px(y)};
}

// The point (x, y) in pixels and fractions of a pixel, cut toward zero.
constexpr FixedPoint fx(double x, double y) {
    return FixedPoint{static_cast<Fixed>(x * 65536), static_cast<Fixed>(y * 65536)};
}
