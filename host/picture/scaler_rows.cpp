// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/scaler_rows.h"

#include "host/picture/cpu_features.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::picture {

// Fills both forms together, since the plain loop reads colours and the vector one reads planes.
// Plane 0 takes the lowest byte: 0x00112233 puts 33, 22, 11 and 00 at the same index of planes 0
// to 3.
void scaler::Palette::set(const std::array<uint32_t, 256>& to) {
    colours = to;
    for (int i = 0; i < 256; ++i) {
        for (int byte = 0; byte < 4; ++byte) {
            planes[std::size_t(byte)][std::size_t(i)] = uint8_t(to[std::size_t(i)] >> 8 * byte);
        }
    }
}

void scaler::colourRow(const uint8_t* indices, int count, const Palette& palette, uint32_t* out) {
    // Asked at run time, so one build also runs on processors without these instructions. Both
    // branches give the same pixels.
    if (cpu::hasAvx512Bytes()) {
        colourRowVector(indices, count, palette, out);
    } else {
        colourRowPlain(indices, count, palette, out);
    }
}

void scaler::colourRowPlain(const uint8_t* indices, int count, const Palette& palette,
                            uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        out[i] = palette.colours[indices[i]];
    }
}

void scaler::blendRow(const uint32_t* a, const uint32_t* b, int count, uint32_t weight,
                      uint32_t* out) {
    if (cpu::hasAvx512Bytes()) {
        blendRowVector(a, b, count, weight, out);
    } else {
        blendRowPlain(a, b, count, weight, out);
    }
}

void scaler::blendRowPlain(const uint32_t* a, const uint32_t* b, int count, uint32_t weight,
                           uint32_t* out) {
    // Byte by byte is channel by channel, whatever the pixel format.
    const uint8_t* __restrict ab = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* __restrict bb = reinterpret_cast<const uint8_t*>(b);
    // The __restrict pointers promise that out overlaps neither input, so a row can't be blended
    // in place.
    uint8_t* __restrict ob = reinterpret_cast<uint8_t*>(out);
    const uint16_t w = uint16_t(weight);
    // The two weights add up to 256, so equal bytes come out unchanged and the largest sum, 255 x
    // 256 = 65280, still fits 16 bits. With a = 100, b = 200 and weight 64: (100 x 192 + 200 x 64)
    // >> 8 = 125.
    const uint16_t keep = uint16_t(256 - weight);
    const int bytes = count * 4;
    for (int i = 0; i < bytes; ++i) {
        ob[i] = uint8_t((ab[i] * keep + bb[i] * w) >> 8);
    }
}

scaler::Across scaler::across(const std::vector<Tap>& taps) {
    Across a;
    a.taps = taps;
    const int width = int(taps.size());
    // Rounded up to whole blocks: 20 columns become 32, in two blocks. No taps give 0, and the
    // loop below, which would index the last tap, doesn't run.
    const int padded = (width + 15) / 16 * 16;
    a.blockStart.resize(std::size_t(padded / 16));
    for (auto* v : {&a.first, &a.second, &a.weight}) {
        v->resize(std::size_t(padded));
    }
    for (int x = 0; x < padded; ++x) {
        const Tap& t = taps[std::size_t(std::min(x, width - 1))];
        // The block's first column sets its start, and the offsets are counted from there; this
        // relies on source positions never falling from left to right.
        const uint16_t start = taps[std::size_t(x - x % 16)].first;
        a.blockStart[std::size_t(x / 16)] = start;
        a.first[std::size_t(x)] = t.first - start;
        a.second[std::size_t(x)] = t.second - start;
        a.weight[std::size_t(x)] = t.weight;
        // The vector form sees 32 source pixels per block, offsets 0 to 31. Taps for 160 columns
        // out of 320 reach offset 31 in the first block and fit; for 80 columns they reach 62. One
        // block that doesn't fit sends the whole row to the plain form.
        a.windowsFit = a.windowsFit && t.second - start < 32;
    }
    return a;
}

void scaler::scaleAcross(const uint32_t* colours, const Across& across, uint32_t* out) {
    if (cpu::hasAvx512Bytes() && across.windowsFit) {
        scaleAcrossVector(colours, across, out);
    } else {
        scaleAcrossPlain(colours, across, out);
    }
}

void scaler::scaleAcrossPlain(const uint32_t* colours, const Across& across, uint32_t* out) {
    const int width = int(across.taps.size());
    for (int x = 0; x < width; ++x) {
        const Tap& t = across.taps[std::size_t(x)];
        const uint32_t a = colours[t.first];
        // The colour is copied as it is, and second isn't looked at.
        if (t.weight == 0) {
            out[x] = a;
        } else {
            blendRowPlain(&a, &colours[t.second], 1, t.weight, &out[x]);
        }
    }
}

void scaler::widenRowPlain(const uint32_t* colours, int count, int k, uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < k; ++j) {
            *out++ = colours[i];
        }
    }
}

#if defined(__SSE2__)

namespace {

inline void put(uint32_t* at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}

} // namespace

void scaler::widenRow(const uint32_t* colours, int count, int k, uint32_t* out) {
    // Four colours at a time for the small factors, each pixel written once.
    for (int i = 0; i + 4 <= count && k <= 4; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + i));
        uint32_t* o = out + i * k;
        switch (k) {
        case 1:
            put(o, v);
            break;
        case 2:
            // Colours A B C D become AABB, then CCDD.
            put(o, _mm_unpacklo_epi32(v, v));
            put(o + 4, _mm_unpackhi_epi32(v, v));
            break;
        case 3:
            // A B C D become AAAB, BBCC, CDDD. _MM_SHUFFLE names the highest position first, so
            // its arguments read backwards against the pixels in memory.
            put(o, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
            put(o + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
            put(o + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            break;
        default:
            put(o, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
            put(o + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
            put(o + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
            put(o + 12, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
            break;
        }
    }
    // The small factors are finished. The loop below counts on k being at least 5, so that its
    // last store, at k - 4, stays inside the colour's own run.
    if (k <= 4) {
        return;
    }
    // Wider: four pixels at a time, the last four of each colour overlapping
    // the ones before when k is not a multiple of four.
    for (int i = 0; i < count; ++i) {
        const __m128i v = _mm_set1_epi32(int(colours[i]));
        uint32_t* o = out + i * k;
        for (int j = 0; j + 4 <= k; j += 4) {
            put(o + j, v);
        }
        // For k = 7 the loop writes pixels 0 to 3 and this one 3 to 6. For k = 8 it merely repeats
        // 4 to 7.
        put(o + k - 4, v);
    }
}

#else

void scaler::widenRow(const uint32_t* colours, int count, int k, uint32_t* out) {
    widenRowPlain(colours, count, k, out);
}

#endif

} // namespace host::picture
