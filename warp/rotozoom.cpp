#include "warp/rotozoom.h"

#include <cstring>

namespace {

using U32x8 = uint32_t __attribute__((vector_size(32)));
using U16x8 = uint16_t __attribute__((vector_size(16)));

} // namespace

void rotozoom(LayerRef source, LayerRef destination, Fixed a, Fixed b, uint16_t centreX,
              uint16_t centreY) {
    // 32-bit arithmetic that wraps like the registers it was made for.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    const uint32_t cx = centreX;
    const uint32_t cy = centreY;
    uint32_t startU = cx * 65536 - cx * ua + cy * ub;
    uint32_t startV = cy * 65536 - cx * ub - cy * ua;

    const uint8_t* src = source.layer;
    uint8_t* dst = destination.layer;
    const uint16_t srcStart = source.start;
    uint32_t dest = destination.start;
    const U32x8 lane{0, 1, 2, 3, 4, 5, 6, 7};
    alignas(16) uint16_t offsets[320];
    alignas(8) uint8_t row[320];
    for (int y = 0; y < 200; ++y) {
        // Only the low 16 bits of an offset count, so the integer parts can
        // be cut to 16 bits before the multiplication by 320.
        U32x8 u = startU + lane * ua;
        U32x8 v = startV + lane * ub;
        for (int x = 0; x < 320; x += 8) {
            const U16x8 iu = __builtin_convertvector(u >> 16, U16x8);
            const U16x8 iv = __builtin_convertvector(v >> 16, U16x8);
            const U16x8 off = iv * 320 + iu + srcStart;
            std::memcpy(offsets + x, &off, sizeof off);
            u += 8 * ua;
            v += 8 * ub;
        }
        for (int x = 0; x < 320; ++x) {
            row[x] = src[offsets[x]];
        }
        if (dest + 320 <= 65536) {
            std::memcpy(dst + dest, row, 320);
        } else {
            const uint32_t first = 65536 - dest;
            std::memcpy(dst + dest, row, first);
            std::memcpy(dst, row + first, 320 - first);
        }
        dest = (dest + 320) & 0xFFFF;
        startU -= ub;
        startV += ua;
    }
}
