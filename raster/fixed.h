// SPDX-License-Identifier: GPL-2.0-or-later
// Fixed-point numbers: 16 integer bits over 16 fraction bits.
#pragma once

#include <cstdint>

using Fixed = int32_t;

// A position or a scale, x first.
struct FixedPoint {
    Fixed x;
    Fixed y;
};

// n in the upper 16 bits, nothing below.
inline Fixed toFixed(int16_t n) {
    return static_cast<Fixed>(static_cast<uint32_t>(n) << 16);
}
