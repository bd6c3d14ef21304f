// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's loops in 512-bit vectors, 16 columns at once, for processors
// that have them (cpu_features.h: the program is built for any x86-64).
#include "host/picture/crt_rows.h"

#include "host/picture/crt_levels.h"
#include "host/picture/x86_vectors.h"

#include <algorithm>

namespace host::picture {

#if defined(__x86_64__)

// Softens and shades rows sixteen columns at a time, a layout block per step. Only the marked
// functions are built with AVX-512 Foundation instructions, so a caller must check for them before
// calling in. Softening picks its taps from a window of 32 pixels at the block's start, or hands
// the row to the portable loop when a block spans more. Shading mixes the softened planes,
// computes screen levels from the curve and packs them into ARGB pixels. On other architectures
// both entry points forward to the portable loops.
#define AVX512 __attribute__((target("avx512f")))

AVX512 void crt::softenRowAvx512(const ColumnLayout& layout, const LinearRow& row, float* planes) {
    // The permute below uses five index bits, so an offset of 32 would wrap to 0 and pick the
    // wrong pixel.
    if (!layout.windowsFit) {
        softenRow(layout, row, planes);
        return;
    }
    const __m512i one = _mm512_set1_epi32(1);
    for (int x = 0; x < layout.padded; x += BLOCK) {
        // Each tap's source pixels, picked from the block's window.
        const __m512i at0 = _mm512_loadu_si512(layout.inBlock.data() + x);
        const __m512i at1 = _mm512_add_epi32(at0, one);
        const __m512i at2 = _mm512_add_epi32(at1, one);
        const __m512i at3 = _mm512_add_epi32(at2, one);
        const __m512i w0 = _mm512_loadu_si512(layout.weight[0].data() + x);
        const __m512i w1 = _mm512_loadu_si512(layout.weight[1].data() + x);
        const __m512i w2 = _mm512_loadu_si512(layout.weight[2].data() + x);
        const __m512i w3 = _mm512_loadu_si512(layout.weight[3].data() + x);
        const int from = layout.blockStart[std::size_t(x / BLOCK)];
        for (int c = 0; c < 3; ++c) {
            // The same window start and indices serve all three channels, since the planes share
            // one pixel layout.
            const uint32_t* window = row[std::size_t(c)].data() + from;
            const __m512i low = _mm512_loadu_si512(window);
            const __m512i high = _mm512_loadu_si512(window + BLOCK);
            // Bit 4 of an index chooses the register and the low four bits the lane: index 19
            // takes lane 3 of high, the window's pixel 19. No separate blend is needed.
            __m512i sum = _mm512_mullo_epi32(_mm512_permutex2var_epi32(low, at0, high), w0);
            sum = _mm512_add_epi32(
                sum, _mm512_mullo_epi32(_mm512_permutex2var_epi32(low, at1, high), w1));
            sum = _mm512_add_epi32(
                sum, _mm512_mullo_epi32(_mm512_permutex2var_epi32(low, at2, high), w2));
            sum = _mm512_add_epi32(
                sum, _mm512_mullo_epi32(_mm512_permutex2var_epi32(low, at3, high), w3));
            // Shifting before the signed conversion matters, as an unshifted sum can exceed 2^31.
            // The planes lie padded floats apart, the spacing shading expects.
            _mm512_storeu_ps(planes + c * layout.padded + x,
                             _mm512_cvtepi32_ps(_mm512_srli_epi32(sum, 16)));
        }
    }
}

namespace {

// crt::screenLevel for 16 values of light at once, the same operations in
// the same order.
struct Levels {
    // All sixteen octave factors fit in one register, so a single permute can reach each of them.
    __m512 octave, p0, p1, p2, p3, p4;
    AVX512 explicit Levels(const crt::ScreenCurve& curve)
        : octave(_mm512_loadu_ps(curve.octave.data())), p0(_mm512_set1_ps(curve.poly[0])),
          p1(_mm512_set1_ps(curve.poly[1])), p2(_mm512_set1_ps(curve.poly[2])),
          p3(_mm512_set1_ps(curve.poly[3])), p4(_mm512_set1_ps(curve.poly[4])) {}

    AVX512 __m512i operator()(__m512 light) const {
        // Rounding down comes before the split, so the curve sees the same whole number that the
        // portable form uses as its table index. The cap keeps the exponent within the sixteen
        // octaves.
        const __m512 v =
            _mm512_min_ps(_mm512_roundscale_ps(light, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                          _mm512_set1_ps(65535.0f));
        // In the next step the constant 0xEA is the truth table of (a & b) | c, which does the
        // masking and the merging in one operation.
        const __m512i bits = _mm512_castps_si512(v);
        // (bits & mantissa) | the exponent of 1.0: m in [1, 2).
        const __m512 m = _mm512_castsi512_ps(_mm512_ternarylogic_epi32(
            bits, _mm512_set1_epi32(0x007FFFFF), _mm512_set1_epi32(0x3F800000), 0xEA));
        const __m512 t = _mm512_fmsub_ps(m, _mm512_set1_ps(2.0f), _mm512_set1_ps(3.0f));
        __m512 power = _mm512_fmadd_ps(p4, t, p3);
        power = _mm512_fmadd_ps(power, t, p2);
        power = _mm512_fmadd_ps(power, t, p1);
        power = _mm512_fmadd_ps(power, t, p0);
        // The permute uses only the low four bits of each index, so the exponent needs no masking:
        // 1000 has biased exponent 136 and takes entry 8, while 1 has 127 and takes entry 15.
        const __m512 factor = _mm512_permutexvar_ps(_mm512_srli_epi32(bits, 23), octave);
        const __mmask16 lit = _mm512_cmp_ps_mask(v, _mm512_setzero_ps(), _CMP_GT_OQ);
        // Adding 0.5 before truncating rounds to the nearest level. Lanes with no light are zeroed
        // by the mask, because zero has no valid mantissa split.
        return _mm512_maskz_cvttps_epi32(lit, _mm512_fmadd_ps(factor, power, _mm512_set1_ps(0.5f)));
    }
};

// The two rows' light at 16 columns.
template <bool TWO>
AVX512 inline __m512 light(const crt::RowMix& mix, __m512 wa, __m512 wb, int at) {
    const __m512 a = _mm512_loadu_ps(mix.first + at);
    if constexpr (TWO) {
        // The second product is formed first and the first is fused onto it. Sums below 65,536 are
        // multiples of 1/256 and fit a float's 24 bits, so fusing does not change them.
        return _mm512_fmadd_ps(a, wa, _mm512_mul_ps(_mm512_loadu_ps(mix.second + at), wb));
    } else {
        return _mm512_mul_ps(a, wa);
    }
}

template <bool TWO>
AVX512 void shade(const crt::RowMix& mix, int width, int padded, uint32_t* out) {
    const Levels level(crt::screenCurve());
    const __m512 wa = _mm512_set1_ps(float(mix.firstWeight) / 256);
    const __m512 wb = _mm512_set1_ps(float(mix.secondWeight) / 256);
    const __m512i opaque = _mm512_set1_epi32(int(0xFF000000u));
    // Reads whole blocks, so the planes must be padded to a multiple of 16 even where the output
    // is not.
    for (int x = 0; x < width; x += crt::BLOCK) {
        const __m512i r = level(light<TWO>(mix, wa, wb, x));
        const __m512i g = level(light<TWO>(mix, wa, wb, padded + x));
        const __m512i b = level(light<TWO>(mix, wa, wb, 2 * padded + x));
        const __m512i pixels =
            _mm512_ternarylogic_epi32(_mm512_slli_epi32(r, 16), _mm512_slli_epi32(g, 8),
                                      _mm512_or_si512(b, opaque), 0xFE); // a | b | c
        if (x + crt::BLOCK <= width) {
            _mm512_storeu_si512(out + x, pixels);
        } else {
            // Holds the final partial block: with a width of 1000 the last step starts at 992 and
            // copies 8 pixels, leaving memory past the row untouched. The aligned store requires
            // 64-byte alignment.
            alignas(64) uint32_t last[crt::BLOCK];
            _mm512_store_si512(last, pixels);
            std::copy(last, last + (width - x), out + x);
        }
    }
}

} // namespace

void crt::shadeRowAvx512(const RowMix& mix, int width, int padded, uint32_t* out) {
    // A zero second weight selects the loop that leaves mix.second unread, so that pointer need
    // not be valid then.
    if (mix.secondWeight == 0) {
        shade<false>(mix, width, padded, out);
    } else {
        shade<true>(mix, width, padded, out);
    }
}

#else

// Without x86-64 the portable loop does the work under the same name.
void crt::softenRowAvx512(const ColumnLayout& layout, const LinearRow& row, float* planes) {
    softenRow(layout, row, planes);
}

void crt::shadeRowAvx512(const RowMix& mix, int width, int padded, uint32_t* out) {
    shadeRow(mix, width, padded, out);
}

#endif

} // namespace host::picture
