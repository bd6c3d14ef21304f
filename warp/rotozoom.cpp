// SPDX-License-Identifier: GPL-2.0-or-later
#include "warp/rotozoom.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One screen row of 320 pixels into a run of bytes that does not wrap.
// Only the low 16 bits of a sample offset count, so the integer parts of u
// and v can be cut to 16 bits before the multiplication by 320, and logical
// shifts give the same samples as arithmetic ones.
inline void sampleRow(uint8_t* out, const uint8_t* src, uint16_t srcStart, uint32_t u, uint32_t v,
                      uint32_t a, uint32_t b) {
#if defined(__SSE2__)
    const __m128i a8 = _mm_set1_epi32(static_cast<int>(8 * a));
    const __m128i b8 = _mm_set1_epi32(static_cast<int>(8 * b));
    __m128i u0 = _mm_setr_epi32(static_cast<int>(u), static_cast<int>(u + a),
                                static_cast<int>(u + 2 * a), static_cast<int>(u + 3 * a));
    __m128i v0 = _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + b),
                                static_cast<int>(v + 2 * b), static_cast<int>(v + 3 * b));
    __m128i u1 = _mm_add_epi32(u0, _mm_set1_epi32(static_cast<int>(4 * a)));
    __m128i v1 = _mm_add_epi32(v0, _mm_set1_epi32(static_cast<int>(4 * b)));
    const __m128i rowBytes = _mm_set1_epi16(320);
    const __m128i start = _mm_set1_epi16(static_cast<short>(srcStart));
    for (int x = 0; x < 320; x += 8) {
        const __m128i iu = _mm_packs_epi32(_mm_srai_epi32(u0, 16), _mm_srai_epi32(u1, 16));
        const __m128i iv = _mm_packs_epi32(_mm_srai_epi32(v0, 16), _mm_srai_epi32(v1, 16));
        const __m128i off = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(iv, rowBytes), iu), start);
        // Through memory: a load a sample costs less than moving and
        // shifting each offset out of the register.
        alignas(16) uint16_t o[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(o), off);
        out[x] = src[o[0]];
        out[x + 1] = src[o[1]];
        out[x + 2] = src[o[2]];
        out[x + 3] = src[o[3]];
        out[x + 4] = src[o[4]];
        out[x + 5] = src[o[5]];
        out[x + 6] = src[o[6]];
        out[x + 7] = src[o[7]];
        u0 = _mm_add_epi32(u0, a8);
        u1 = _mm_add_epi32(u1, a8);
        v0 = _mm_add_epi32(v0, b8);
        v1 = _mm_add_epi32(v1, b8);
    }
#else
    for (int x = 0; x < 320; ++x) {
        out[x] = src[static_cast<uint16_t>(srcStart + 320u * (v >> 16) + (u >> 16))];
        u += a;
        v += b;
    }
#endif
}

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
    uint32_t dest = destination.start;
    if (src == dst) {
        // Painting a block over itself: every byte must be read after the
        // bytes before it were written.
        for (int y = 0; y < 200; ++y) {
            uint32_t u = startU;
            uint32_t v = startV;
            for (int x = 0; x < 320; ++x) {
                dst[dest] = src[(source.start + 320u * (v >> 16) + (u >> 16)) & 0xFFFF];
                dest = (dest + 1) & 0xFFFF;
                u += ua;
                v += ub;
            }
            startU -= ub;
            startV += ua;
        }
        return;
    }
    uint8_t row[320];
    for (int y = 0; y < 200; ++y) {
        if (dest + 320 <= 65536) {
            sampleRow(dst + dest, src, source.start, startU, startV, ua, ub);
        } else {
            sampleRow(row, src, source.start, startU, startV, ua, ub);
            const uint32_t first = 65536 - dest;
            std::memcpy(dst + dest, row, first);
            std::memcpy(dst, row + first, 320 - first);
        }
        dest = (dest + 320) & 0xFFFF;
        startU -= ub;
        startV += ua;
    }
}
