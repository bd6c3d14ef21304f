// 32-bit Fixed arithmetic that wraps, as the 32-bit registers of the original
// arithmetic do, instead of overflowing.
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
