// SPDX-License-Identifier: GPL-2.0-or-later
// decayBlur: each pixel becomes the mean of its four neighbours less a
// quarter. The pass is serial along a row (the left neighbour is already
// new) and from row to row (so is the lower one), so it is run along
// diagonals: row r + 1 one pixel ahead of row r, many rows at a time.
#include "raster/filters.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The pass reaches relative offsets 0 to 64,958 (pixel 318 of row 202);
// the kernel reads whole rows, so it works on rows 0 to 202 as one straight
// run of bytes.
constexpr uint32_t DECAY_SPAN = 203 * 320;

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words16 = int16_t __attribute__((vector_size(32)));

// The part of each sum of row that only needs old bytes: the upper
// neighbour plus the right one, less the 1 that every non-zero sum loses.
// The zeroing of the first two and the last pixel of the row is folded in:
// the right neighbour of pixel 0 and of pixel 318 reads as 0, and pixel 0
// takes the old last pixel of the row above as its left neighbour.
inline void oldSums(const uint8_t* row, int16_t* out) {
    const uint8_t* up = row - 320;
    for (int x = 0; x < 320; x += 16) {
        Bytes16 u;
        Bytes16 r;
        std::memcpy(&u, up + x, sizeof u);
        std::memcpy(&r, row + x + 1, sizeof r);
        const Words16 sum =
            __builtin_convertvector(u, Words16) + __builtin_convertvector(r, Words16) - 1;
        std::memcpy(out + x, &sum, sizeof sum);
    }
    out[0] = static_cast<int16_t>(up[0] + row[-1] - 1);
    out[318] = static_cast<int16_t>(up[318] - 1);
}

// The new pixel from its sum less 1, which is never below -1:
// (t >> 2) - (t >> 31) is 0 for -1.
inline int decayBiased(int t) {
    return (t >> 2) - (t >> 31);
}

// One row on its own. The first pixel of the row below reads as 0 (the
// pass zeroes it just before); the zeros themselves are stored at the end.
void decayRow(uint8_t* b, int n) {
    alignas(16) int16_t sums[320];
    uint8_t* row = b + n * 320;
    oldSums(row, sums);
    int prev = decayBiased(sums[0]);
    row[0] = static_cast<uint8_t>(prev);
    for (int x = 1; x <= 318; ++x) {
        prev = decayBiased(sums[x] + prev + row[x + 320]);
        row[x] = static_cast<uint8_t>(prev);
    }
}

#if defined(__SSE2__)

// 8 x 8 words: out[j] lane k = in[k] lane j.
inline void transpose8x8(const __m128i in[8], __m128i out[8]) {
    const __m128i t0 = _mm_unpacklo_epi16(in[0], in[1]);
    const __m128i t1 = _mm_unpackhi_epi16(in[0], in[1]);
    const __m128i t2 = _mm_unpacklo_epi16(in[2], in[3]);
    const __m128i t3 = _mm_unpackhi_epi16(in[2], in[3]);
    const __m128i t4 = _mm_unpacklo_epi16(in[4], in[5]);
    const __m128i t5 = _mm_unpackhi_epi16(in[4], in[5]);
    const __m128i t6 = _mm_unpacklo_epi16(in[6], in[7]);
    const __m128i t7 = _mm_unpackhi_epi16(in[6], in[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t2);
    const __m128i u1 = _mm_unpackhi_epi32(t0, t2);
    const __m128i u2 = _mm_unpacklo_epi32(t1, t3);
    const __m128i u3 = _mm_unpackhi_epi32(t1, t3);
    const __m128i u4 = _mm_unpacklo_epi32(t4, t6);
    const __m128i u5 = _mm_unpackhi_epi32(t4, t6);
    const __m128i u6 = _mm_unpacklo_epi32(t5, t7);
    const __m128i u7 = _mm_unpackhi_epi32(t5, t7);
    out[0] = _mm_unpacklo_epi64(u0, u4);
    out[1] = _mm_unpackhi_epi64(u0, u4);
    out[2] = _mm_unpacklo_epi64(u1, u5);
    out[3] = _mm_unpackhi_epi64(u1, u5);
    out[4] = _mm_unpacklo_epi64(u2, u6);
    out[5] = _mm_unpackhi_epi64(u2, u6);
    out[6] = _mm_unpacklo_epi64(u3, u7);
    out[7] = _mm_unpackhi_epi64(u3, u7);
}

// Eight steps of eight lanes back to eight rows of bytes: words[j] holds
// step j, one lane per row, every value below 256. Row k of the result is
// the low (k even) or high (k odd) half of pairs[k / 2].
inline void stepsToRows(const __m128i words[8], __m128i pairs[4]) {
    // Two steps per word: step 2p in the low byte, step 2p + 1 in the high one.
    const __m128i x01 = _mm_or_si128(words[0], _mm_slli_epi16(words[1], 8));
    const __m128i x23 = _mm_or_si128(words[2], _mm_slli_epi16(words[3], 8));
    const __m128i x45 = _mm_or_si128(words[4], _mm_slli_epi16(words[5], 8));
    const __m128i x67 = _mm_or_si128(words[6], _mm_slli_epi16(words[7], 8));
    const __m128i y0 = _mm_unpacklo_epi16(x01, x23);
    const __m128i y1 = _mm_unpackhi_epi16(x01, x23);
    const __m128i y2 = _mm_unpacklo_epi16(x45, x67);
    const __m128i y3 = _mm_unpackhi_epi16(x45, x67);
    pairs[0] = _mm_unpacklo_epi32(y0, y2);
    pairs[1] = _mm_unpackhi_epi32(y0, y2);
    pairs[2] = _mm_unpacklo_epi32(y1, y3);
    pairs[3] = _mm_unpackhi_epi32(y1, y3);
}

// The pixels of 8 starting at x0 that lie in 0..318.
[[gnu::noinline]] void storePart(uint8_t* row, int x0, const uint8_t* bytes) {
    for (int j = 0; j < 8; ++j) {
        if (x0 + j >= 0 && x0 + j <= 318) {
            row[x0 + j] = bytes[j];
        }
    }
}

// Rows top - k for k = 0..7, the bottom one first, one row per 16-bit
// lane. At step i lane k computes pixel x = i - k. Its left neighbour is
// its own lane's last value and its lower neighbour the last value of lane
// k - 1 (row top + 1, already final, is folded into the old sums of lane
// 0), so a step is a handful of vector operations. The old sums are all
// taken before the first pixel is stored, so the band's rows can take their
// new pixels eight steps at a time.
void decayBand(uint8_t* b, int top) {
    constexpr int PAD = 8;                    // reads before pixel 0
    constexpr int STEPS = (318 + 8 + 7) & ~7; // up to pixel 318 of lane 7, rounded up

    // Old sums per row, with room on both sides for the diagonal reads.
    alignas(16) int16_t sums[8][PAD + STEPS + 8];
    for (int k = 0; k < 8; ++k) {
        oldSums(b + (top - k) * 320, sums[k] + PAD);
    }
    // Row top + 1 is final: its pixels join lane 0's sums, all but pixel 0,
    // which the pass zeroes before row top reads it.
    const uint8_t* below = b + (top + 1) * 320;
    const int16_t belowFirst = below[0];
    for (int x = 0; x < 320; x += 16) {
        Bytes16 d;
        Words16 sum;
        std::memcpy(&d, below + x, sizeof d);
        std::memcpy(&sum, sums[0] + PAD + x, sizeof sum);
        sum += __builtin_convertvector(d, Words16);
        std::memcpy(sums[0] + PAD + x, &sum, sizeof sum);
    }
    sums[0][PAD] = static_cast<int16_t>(sums[0][PAD] - belowFirst);

    const __m128i zero = _mm_setzero_si128();
    const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i value = zero;
    for (int i0 = 0; i0 < STEPS; i0 += 8) {
        // The old sums of these eight steps, lane by lane.
        __m128i rows[8];
        __m128i steps[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            rows[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums[k] + PAD + i0 - k));
        }
        transpose8x8(rows, steps);
        if (i0 == 0) {
// Lane k begins at step k: before that its value must stay 0,
// and at that step its pixel 0 has no left or lower neighbour.
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) {
                const __m128i first = _mm_cmpeq_epi16(lane, _mm_set1_epi16(static_cast<short>(i)));
                const __m128i active =
                    _mm_cmplt_epi16(lane, _mm_set1_epi16(static_cast<short>(i + 1)));
                const __m128i down = _mm_andnot_si128(first, _mm_slli_si128(value, 2));
                const __m128i left = _mm_andnot_si128(first, value);
                const __m128i t = _mm_add_epi16(_mm_add_epi16(steps[i], left), down);
                value = _mm_and_si128(_mm_srai_epi16(_mm_max_epi16(t, zero), 2), active);
                steps[i] = value;
            }
        } else {
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) {
                const __m128i down = _mm_slli_si128(value, 2);
                const __m128i t = _mm_add_epi16(_mm_add_epi16(steps[j], value), down);
                value = _mm_srai_epi16(_mm_max_epi16(t, zero), 2);
                steps[j] = value;
            }
        }
        // Pixels i0 - k .. i0 - k + 7 of row top - k.
        __m128i pairs[4];
        stepsToRows(steps, pairs);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
            const int x0 = i0 - k;
            uint8_t* row = b + (top - k) * 320;
            const __m128i bytes =
                k % 2 == 0 ? pairs[k / 2] : _mm_unpackhi_epi64(pairs[k / 2], pairs[k / 2]);
            if (x0 >= 0 && x0 + 7 <= 318) [[likely]] {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x0), bytes);
            } else {
                alignas(16) uint8_t part[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(part), bytes);
                storePart(row, x0, part);
            }
        }
    }
}

#endif

void decayRun(uint8_t* b) {
    std::memset(b, 0, 320);
    std::memset(b + 199 * 320, 0, 320);
    int top = 201;
#if defined(__SSE2__)
    for (; top >= 8; top -= 8) {
        decayBand(b, top);
    }
#endif
    for (; top >= 1; --top) {
        decayRow(b, top);
    }
    for (int n = 1; n <= 201; ++n) {
        b[n * 320 + 319] = 0;
        b[(n + 1) * 320] = 0;
    }
}

} // namespace

void decayBlur(LayerRef layer) {
    const uint32_t start = layer.start;
    if (start + DECAY_SPAN <= LAYER_BYTES) {
        decayRun(layer.layer + start);
        return;
    }
    // The rows wrap past the end of the block: work on a straightened copy.
    static uint8_t straight[DECAY_SPAN];
    const uint32_t first = LAYER_BYTES - start;
    std::memcpy(straight, layer.layer + start, first);
    std::memcpy(straight + first, layer.layer, DECAY_SPAN - first);
    decayRun(straight);
    std::memcpy(layer.layer + start, straight, first);
    std::memcpy(layer.layer, straight + first, DECAY_SPAN - first);
}
