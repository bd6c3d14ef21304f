// SPDX-License-Identifier: GPL-2.0-or-later
// 32-bit Fixed arithmetic that wraps, as 32-bit registers do, instead of
// overflowing (which C++ leaves undefined for signed values).
#pragma once

#include "raster/fixed.h"

inline Fixed wrapAdd(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline Fixed wrapSub(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline Fixed wrapMul(Fixed a, int32_t n) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) * static_cast<uint32_t>(n));
}
