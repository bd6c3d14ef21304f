// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's loops in 256-bit vectors, 8 columns at once, for processors
// with AVX2 and fused multiply-adds but without 512-bit vectors: the same
// operations in the same order as the other forms, so the same picture.
#include "host/picture/crt_rows.h"

#include "host/picture/crt_levels.h"
#include "host/picture/x86_vectors.h"

#include <algorithm>

namespace host::picture {

#if defined(__x86_64__)

// Softens and shades rows eight columns at a time, giving whole-number light planes and then ARGB
// pixels. The target attribute enables AVX2 and FMA for the marked functions alone, so a caller
// must know the processor has both before calling in. Softening picks taps out of a sixteen-pixel
// window and hands layouts that do not fit to the portable loop. Shading computes each level from
// a small curve where the portable form looks it up in a table. On other architectures both entry
// points forward to the portable loops.
#define AVX2 __attribute__((target("avx2,fma")))

namespace {

// Divides BLOCK, so the padded width is a whole number of steps and softening needs no tail.
constexpr int LANES = 8;

// Eight columns' tap from two registers of eight source pixels each: lanes
// whose index is 8 or more take the second.
AVX2 inline __m256i pick(__m256i low, __m256i high, __m256i at) {
    // The permute looks at the low three bits of an index only: index 11 fetches lane 3 from both
    // registers, and this mask then keeps the high one, which is pixel 11. Indices must stay
    // within 0 to 15.
    const __m256i fromHigh = _mm256_cmpgt_epi32(at, _mm256_set1_epi32(LANES - 1));
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, at),
                              _mm256_permutevar8x32_epi32(high, at), fromHigh);
}

AVX2 inline __m256i load(const uint32_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

} // namespace

AVX2 void crt::softenRowAvx2(const ColumnLayout& layout, const LinearRow& row, float* planes) {
    // Past sixteen pixels the indices would wrap round and pick wrong pixels, so such a layout
    // goes to the portable loop.
    if (!layout.eightsFit) {
        softenRow(layout, row, planes);
        return;
    }
    const uint16_t* start = layout.start.data();
    const __m256i one = _mm256_set1_epi32(1);
    for (int x = 0; x < layout.padded; x += LANES) {
        const int from = start[x];
        // Offsets are taken from this group's own first start. The layout's inBlock counts from
        // the start of a block of 16, so it would not suit the second eight of a block.
        const __m256i at0 = _mm256_sub_epi32(
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(start + x))),
            _mm256_set1_epi32(from));
        const __m256i at1 = _mm256_add_epi32(at0, one);
        const __m256i at2 = _mm256_add_epi32(at1, one);
        const __m256i at3 = _mm256_add_epi32(at2, one);
        const __m256i w0 = load(layout.weight[0].data() + x);
        const __m256i w1 = load(layout.weight[1].data() + x);
        const __m256i w2 = load(layout.weight[2].data() + x);
        const __m256i w3 = load(layout.weight[3].data() + x);
        for (int c = 0; c < 3; ++c) {
            // Both loads together cover 16 pixels from the group's first start; the spare length
            // of a LinearRow keeps them inside the plane near the right edge.
            const uint32_t* window = row[std::size_t(c)].data() + from;
            const __m256i low = load(window);
            const __m256i high = load(window + LANES);
            // Keeping the low 32 bits of each product loses nothing, because the whole weighted
            // sum stays below 2^32.
            __m256i sum = _mm256_mullo_epi32(pick(low, high, at0), w0);
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(pick(low, high, at1), w1));
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(pick(low, high, at2), w2));
            sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(pick(low, high, at3), w3));
            // The conversion reads lanes as signed. The logical shift comes first and brings each
            // sum down to at most 65,535, where a sum above 2^31 would otherwise turn negative.
            _mm256_storeu_ps(planes + c * layout.padded + x,
                             _mm256_cvtepi32_ps(_mm256_srli_epi32(sum, 16)));
        }
    }
}

namespace {

// crt::screenLevel for 8 values of light at once, the same operations in the
// same order.
struct Levels {
    // The sixteen octave factors take two registers, entries 0 to 7 and 8 to 15, as one permute
    // reaches only eight floats.
    __m256 octaveLow, octaveHigh, p0, p1, p2, p3, p4;
    AVX2 explicit Levels(const crt::ScreenCurve& curve)
        : octaveLow(_mm256_loadu_ps(curve.octave.data())),
          octaveHigh(_mm256_loadu_ps(curve.octave.data() + LANES)),
          p0(_mm256_set1_ps(curve.poly[0])), p1(_mm256_set1_ps(curve.poly[1])),
          p2(_mm256_set1_ps(curve.poly[2])), p3(_mm256_set1_ps(curve.poly[3])),
          p4(_mm256_set1_ps(curve.poly[4])) {}

    // Splits the light into a power of two and a mantissa, then multiplies the octave's factor by
    // a polynomial in the mantissa. Light of 1000 is 1.953125 x 2^9: the biased exponent is 136,
    // whose low four bits select entry 8, and t is 0.90625.
    AVX2 __m256i operator()(__m256 light) const {
        const __m256 v =
            _mm256_min_ps(_mm256_round_ps(light, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                          _mm256_set1_ps(65535.0f));
        // Whole values from 1 to 65,535 have biased exponents 127 to 142, sixteen in all, so their
        // low four bits are all different. Without the cap above, 65,536 would share entry 15 with
        // the value 1.
        const __m256i bits = _mm256_castps_si256(v);
        // (bits & mantissa) | the exponent of 1.0: m in [1, 2).
        const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(
            _mm256_and_si256(bits, _mm256_set1_epi32(0x007FFFFF)), _mm256_set1_epi32(0x3F800000)));
        // Moves m from [1, 2) to t in [-1, 1), the polynomial's variable.
        const __m256 t = _mm256_fmsub_ps(m, _mm256_set1_ps(2.0f), _mm256_set1_ps(3.0f));
        __m256 power = _mm256_fmadd_ps(p4, t, p3);
        power = _mm256_fmadd_ps(power, t, p2);
        power = _mm256_fmadd_ps(power, t, p1);
        power = _mm256_fmadd_ps(power, t, p0);
        // The octave's factor by the exponent's low four bits: eight from
        // each half of the table, the half chosen by bit 3 (moved to the sign).
        const __m256i octave = _mm256_srli_epi32(bits, 23);
        const __m256 factor = _mm256_blendv_ps(_mm256_permutevar8x32_ps(octaveLow, octave),
                                               _mm256_permutevar8x32_ps(octaveHigh, octave),
                                               _mm256_castsi256_ps(_mm256_slli_epi32(octave, 28)));
        // Zero has no leading 1 bit, so the split above would treat it as a mantissa of 1.0; this
        // mask forces its level to 0.
        const __m256 lit = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);
        return _mm256_and_si256(
            _mm256_castps_si256(lit),
            _mm256_cvttps_epi32(_mm256_fmadd_ps(factor, power, _mm256_set1_ps(0.5f))));
    }
};

// The two rows' light at 8 columns.
template <bool TWO> AVX2 inline __m256 light(const crt::RowMix& mix, __m256 wa, __m256 wb, int at) {
    // Reads eight floats even at the last columns, which the planes' padding provides for.
    const __m256 a = _mm256_loadu_ps(mix.first + at);
    if constexpr (TWO) {
        return _mm256_fmadd_ps(a, wa, _mm256_mul_ps(_mm256_loadu_ps(mix.second + at), wb));
    } else {
        return _mm256_mul_ps(a, wa);
    }
}

template <bool TWO> AVX2 void shade(const crt::RowMix& mix, int width, uint32_t* out, int padded) {
    const Levels level(crt::screenCurve());
    const __m256 wa = _mm256_set1_ps(float(mix.firstWeight) / 256);
    const __m256 wb = _mm256_set1_ps(float(mix.secondWeight) / 256);
    const __m256i opaque = _mm256_set1_epi32(int(0xFF000000u));
    // For a width of 1003 the last step starts at 1000 and reads columns up to 1007, inside the
    // padded 1008.
    for (int x = 0; x < width; x += LANES) {
        const __m256i r = level(light<TWO>(mix, wa, wb, x));
        const __m256i g = level(light<TWO>(mix, wa, wb, padded + x));
        const __m256i b = level(light<TWO>(mix, wa, wb, 2 * padded + x));
        const __m256i pixels =
            _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(g, 8)),
                            _mm256_or_si256(b, opaque));
        if (x + LANES <= width) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
        } else {
            // The output row may end at width, so the last partial group goes through this buffer
            // and only width - x pixels are copied. The aligned store needs the 32-byte alignment.
            alignas(32) uint32_t last[LANES];
            _mm256_store_si256(reinterpret_cast<__m256i*>(last), pixels);
            std::copy(last, last + (width - x), out + x);
        }
    }
}

} // namespace

void crt::shadeRowAvx2(const RowMix& mix, int width, int padded, uint32_t* out) {
    // Chooses the loop once per row, so mix.second is not read when it has no weight. The local
    // shade takes out before padded.
    if (mix.secondWeight == 0) {
        shade<false>(mix, width, out, padded);
    } else {
        shade<true>(mix, width, out, padded);
    }
}

#else

// Keeps the same entry point available where there are no x86 vectors.
void crt::softenRowAvx2(const ColumnLayout& layout, const LinearRow& row, float* planes) {
    softenRow(layout, row, planes);
}

void crt::shadeRowAvx2(const RowMix& mix, int width, int padded, uint32_t* out) {
    shadeRow(mix, width, padded, out);
}

#endif

} // namespace host::picture
