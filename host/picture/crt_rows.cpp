// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/crt_rows.h"

#include "host/picture/crt_levels.h"

#include <algorithm>

namespace host::picture {

// Turns palette indices into screen pixels in stages: indices become linear light, four weighted
// taps spread that light over the output columns, and one or two of the resulting rows are mixed
// into ARGB pixels. The column layout has to be built first, since softening takes the tap starts
// and weights from it and spaces its three planes by the padded width. Shading must be given that
// same padded width to find green and blue.
crt::ColumnLayout crt::layoutColumns(const std::vector<int>& firstTap,
                                     const std::vector<std::array<uint32_t, 4>>& weight) {
    ColumnLayout layout;
    layout.width = int(firstTap.size());
    // Rounds up to whole blocks of 16: 1000 columns give 1008, and a width of 0 leaves the tables
    // empty.
    layout.padded = (layout.width + BLOCK - 1) / BLOCK * BLOCK;
    layout.start.resize(std::size_t(layout.padded));
    for (auto& w : layout.weight) {
        w.resize(std::size_t(layout.padded));
    }
    // The last block's columns past the width repeat the last column.
    for (int x = 0; x < layout.padded; ++x) {
        const std::size_t from = std::size_t(std::min(x, layout.width - 1));
        // A first tap of -2 becomes index 0, so the unsigned start cannot wrap.
        layout.start[std::size_t(x)] = uint16_t(firstTap[from] + EDGE);
        for (int t = 0; t < 4; ++t) {
            layout.weight[std::size_t(t)][std::size_t(x)] = weight[from][std::size_t(t)];
        }
    }
    layout.blockStart.resize(std::size_t(layout.padded / BLOCK));
    layout.inBlock.resize(std::size_t(layout.padded));
    for (int x = 0; x < layout.padded; ++x) {
        const uint16_t blockStart = layout.start[std::size_t(x - x % BLOCK)];
        layout.blockStart[std::size_t(x / BLOCK)] = blockStart;
        layout.inBlock[std::size_t(x)] = layout.start[std::size_t(x)] - blockStart;
        // The last tap lies 3 past the offset, so an offset of 28 fits the window of 32 and 29
        // does not. One misfit clears the flag for the whole layout.
        layout.windowsFit = layout.windowsFit && layout.inBlock[std::size_t(x)] + 4 <= WINDOW;
        const uint16_t eightStart = layout.start[std::size_t(x - x % 8)];
        layout.eightsFit = layout.eightsFit && layout.start[std::size_t(x)] - eightStart + 4 <= 16;
    }
    return layout;
}

void crt::linearRow(const uint8_t* indices, const LinearPalette& linear, LinearRow& row) {
    auto put = [&](int at, uint8_t index) {
        const auto& p = linear[index];
        row[0][std::size_t(at)] = p[0];
        row[1][std::size_t(at)] = p[1];
        row[2][std::size_t(at)] = p[2];
    };
    // Slots 0 and 1 repeat pixel 0, slots 322 and 323 pixel 319, so taps hanging over an edge need
    // no clamping.
    for (int i = 0; i < EDGE; ++i) {
        put(i, indices[0]);
        put(EDGE + 320 + i, indices[319]);
    }
    for (int i = 0; i < 320; ++i) {
        put(EDGE + i, indices[i]);
    }
}

void crt::softenRow(const ColumnLayout& layout, const LinearRow& row, float* planes) {
    const uint16_t* start = layout.start.data();
    const uint32_t* w0 = layout.weight[0].data();
    const uint32_t* w1 = layout.weight[1].data();
    const uint32_t* w2 = layout.weight[2].data();
    const uint32_t* w3 = layout.weight[3].data();
    for (int c = 0; c < 3; ++c) {
        const uint32_t* light = row[std::size_t(c)].data();
        float* out = planes + c * layout.padded;
        for (int x = 0; x < layout.padded; ++x) {
            const uint32_t* tap = light + start[x];
            // At most 65,535 x 65,536: the sum fits in 32 bits.
            const uint32_t sum = tap[0] * w0[x] + tap[1] * w1[x] + tap[2] * w2[x] + tap[3] * w3[x];
            // Over a flat area the four taps are equal and the weights sum to 65,536, so the shift
            // gives back exactly the light that went in.
            out[x] = float(sum >> 16);
        }
    }
}

namespace {

// Whole numbers below 2^16 times weights below 2^16 over 256 are exact in a
// float up to 65,536, and anything above rounds to at least 65,536, so this
// is the integer sum rounded down, clamped.
template <bool TWO> void shade(const crt::RowMix& mix, int width, int padded, uint32_t* out) {
    const uint8_t* levels = crt::screenLevels().data();
    const float wa = float(mix.firstWeight) / 256;
    const float wb = float(mix.secondWeight) / 256;
    auto level = [&](int at) {
        float light = mix.first[at] * wa;
        if constexpr (TWO) {
            light += mix.second[at] * wb;
        }
        // The cap keeps the table index at 65,535 or below when the two weights add up to more
        // than 256.
        return uint32_t(levels[uint32_t(std::min(light, 65535.0f))]);
    };
    // Stops at width, so the padding columns are never written to the output.
    for (int x = 0; x < width; ++x) {
        out[x] = 0xFF000000u | level(x) << 16 | level(padded + x) << 8 | level(2 * padded + x);
    }
}

} // namespace

void crt::shadeRow(const RowMix& mix, int width, int padded, uint32_t* out) {
    // With no second weight the one-row loop runs, which never touches mix.second.
    if (mix.secondWeight == 0) {
        shade<false>(mix, width, padded, out);
    } else {
        shade<true>(mix, width, padded, out);
    }
}

} // namespace host::picture
