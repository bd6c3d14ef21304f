// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler's palette look-ups and blends in 512-bit vectors of bytes,
// 64 bytes at once, for processors that have them (cpu_features.h).
#include "host/picture/scaler_rows.h"
#include "host/picture/x86_vectors.h"

#include <algorithm>

namespace host::picture {

#if defined(__x86_64__)

// Switches the instructions on for single functions, so the rest of the file still runs on any
// x86-64 processor. The lambdas inside need the mark too, or the intrinsics could not be inlined
// into them.
#define BYTE_VECTORS __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace {

// Unpacking interleaves within each 128-bit lane; taking the indices in this
// order first makes the four unpacked vectors come out as pixels 0-15,
// 16-31, 32-47 and 48-63.
struct UnpackOrder {
    alignas(64) uint8_t at[64];
    UnpackOrder() {
        for (int lane = 0; lane < 4; ++lane) {
            for (int quarter = 0; quarter < 4; ++quarter) {
                for (int j = 0; j < 4; ++j) {
                    // Lane 0 receives indices 0-3, 16-19, 32-35 and 48-51, lane 1 receives 4-7,
                    // 20-23 and so on. The first unpacked vector takes the first four of each
                    // lane, which are pixels 0-3, 4-7, 8-11 and 12-15.
                    at[16 * lane + 4 * quarter + j] = uint8_t(16 * quarter + 4 * lane + j);
                }
            }
        }
    }
};

const UnpackOrder unpackOrder;

} // namespace

BYTE_VECTORS void scaler::colourRowVector(const uint8_t* indices, int count, const Palette& palette,
                                          uint32_t* out) {
    const __m512i order = _mm512_load_si512(unpackOrder.at);
    __m512i plane[4][4];
    for (int byte = 0; byte < 4; ++byte) {
        for (int q = 0; q < 4; ++q) {
            // A plane's 256 entries fill four registers of 64. The aligned load is allowed because
            // planes is aligned to 64 and each plane is 256 bytes long.
            plane[byte][q] = _mm512_load_si512(palette.planes[std::size_t(byte)].data() + 64 * q);
        }
    }
    int i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i index = _mm512_permutexvar_epi8(order, _mm512_loadu_si512(indices + i));
        const __mmask64 upper = _mm512_movepi8_mask(index); // indices from 128
        __m512i bytes[4];
        for (int byte = 0; byte < 4; ++byte) {
            // Each look-up covers 128 entries and uses only the low seven bits of an index, so
            // both halves are looked up and the top bit chooses. Index 200 has 72 in its low bits:
            // low gives entry 72, high gives 128 + 72 = 200, and the mask takes high.
            const __m512i low = _mm512_permutex2var_epi8(plane[byte][0], index, plane[byte][1]);
            const __m512i high = _mm512_permutex2var_epi8(plane[byte][2], index, plane[byte][3]);
            bytes[byte] = _mm512_mask_blend_epi8(upper, low, high);
        }
        // Bytes 0 and 1 are paired, then 2 and 3; interleaving those pairs as 16-bit units puts
        // each pixel together with byte 0 lowest.
        const __m512i low01 = _mm512_unpacklo_epi8(bytes[0], bytes[1]);
        const __m512i high01 = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
        const __m512i low23 = _mm512_unpacklo_epi8(bytes[2], bytes[3]);
        const __m512i high23 = _mm512_unpackhi_epi8(bytes[2], bytes[3]);
        _mm512_storeu_si512(out + i, _mm512_unpacklo_epi16(low01, low23));
        _mm512_storeu_si512(out + i + 16, _mm512_unpackhi_epi16(low01, low23));
        _mm512_storeu_si512(out + i + 32, _mm512_unpacklo_epi16(high01, high23));
        _mm512_storeu_si512(out + i + 48, _mm512_unpackhi_epi16(high01, high23));
    }
    // The plain form finishes what is short of 64 pixels; a row of 320 is five full rounds and
    // leaves nothing.
    colourRowPlain(indices + i, count - i, palette, out + i);
}

BYTE_VECTORS void scaler::blendRowVector(const uint32_t* a, const uint32_t* b, int count,
                                         uint32_t weight, uint32_t* out) {
    const __m512i w = _mm512_set1_epi16(short(weight));
    const __m512i keep = _mm512_set1_epi16(short(256 - weight));
    const __m512i zero = _mm512_setzero_si512();
    // Bytes widened to 16 bits within each lane, and narrowed back in place.
    auto half = [&](__m512i x, __m512i y) BYTE_VECTORS {
        // Sums reach 65280, beyond a signed 16-bit value, but the low 16 bits are right all the
        // same, and the logical shift reads them as unsigned.
        return _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(x, keep), _mm512_mullo_epi16(y, w)), 8);
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m512i x = _mm512_loadu_si512(a + i);
        const __m512i y = _mm512_loadu_si512(b + i);
        const __m512i low = half(_mm512_unpacklo_epi8(x, zero), _mm512_unpacklo_epi8(y, zero));
        const __m512i high = half(_mm512_unpackhi_epi8(x, zero), _mm512_unpackhi_epi8(y, zero));
        // Packing works within lanes just as the unpacking did, so the pixels return to their
        // places. After the shift no value is above 255, so nothing saturates.
        _mm512_storeu_si512(out + i, _mm512_packus_epi16(low, high));
    }
    blendRowPlain(a + i, b + i, count - i, weight, out + i);
}

BYTE_VECTORS void scaler::scaleAcrossVector(const uint32_t* colours, const Across& across,
                                            uint32_t* out) {
    const int width = int(across.taps.size());
    const __m512i zero = _mm512_setzero_si512();
    const __m512i full = _mm512_set1_epi16(256);
    // Whole blocks only: the offsets and weights were padded to a multiple of 16 by across(), so
    // these loads stay inside their arrays even for the last columns.
    for (int x = 0; x < width; x += 16) {
        const uint32_t* window = colours + across.blockStart[std::size_t(x / 16)];
        const __m512i low = _mm512_loadu_si512(window);
        // Both halves are read whatever the taps use. A block starting at source pixel 319 reads
        // up to 350, which is why the row must hold ACROSS_ROW pixels and not just 320.
        const __m512i high = _mm512_loadu_si512(window + 16);
        // Offsets 0 to 15 pick from low and 16 to 31 from high. Only five bits of an offset count,
        // so 33 would silently pick pixel 1; scaleAcross() therefore checks windowsFit first.
        const __m512i a =
            _mm512_permutex2var_epi32(low, _mm512_loadu_si512(across.first.data() + x), high);
        const __m512i b =
            _mm512_permutex2var_epi32(low, _mm512_loadu_si512(across.second.data() + x), high);
        // Each pixel's weight in the four 16-bit lanes its bytes widen to.
        const __m512i w32 = _mm512_loadu_si512(across.weight.data() + x);
        // A weight of 64 becomes 0x00400040; unpacking that with itself below gives four copies,
        // in the same order as the pixel's four widened bytes.
        const __m512i w16 = _mm512_or_si512(w32, _mm512_slli_epi32(w32, 16));
        auto half = [&](__m512i x8, __m512i y8, __m512i w) BYTE_VECTORS {
            // Needs no case for weight 0: x8 x 256 >> 8 is x8 again.
            return _mm512_srli_epi16(
                _mm512_add_epi16(_mm512_mullo_epi16(x8, _mm512_sub_epi16(full, w)),
                                 _mm512_mullo_epi16(y8, w)),
                8);
        };
        const __m512i lo = half(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero),
                                _mm512_unpacklo_epi32(w16, w16));
        const __m512i hi = half(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero),
                                _mm512_unpackhi_epi32(w16, w16));
        const __m512i pixels = _mm512_packus_epi16(lo, hi);
        if (x + 16 <= width) {
            _mm512_storeu_si512(out + x, pixels);
        } else {
            // The last block may reach past the row, so it goes through a buffer: at width 500 the
            // block at 496 has only 4 pixels to copy.
            alignas(64) uint32_t last[16];
            _mm512_store_si512(last, pixels);
            std::copy(last, last + (width - x), out + x);
        }
    }
}

#else

// Elsewhere the vector names still exist and give the plain results, so callers need no condition
// of their own.
void scaler::scaleAcrossVector(const uint32_t* colours, const Across& across, uint32_t* out) {
    scaleAcrossPlain(colours, across, out);
}

void scaler::colourRowVector(const uint8_t* indices, int count, const Palette& palette,
                             uint32_t* out) {
    colourRowPlain(indices, count, palette, out);
}

void scaler::blendRowVector(const uint32_t* a, const uint32_t* b, int count, uint32_t weight,
                            uint32_t* out) {
    blendRowPlain(a, b, count, weight, out);
}

#endif

} // namespace host::picture
