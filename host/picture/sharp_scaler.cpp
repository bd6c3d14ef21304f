// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/sharp_scaler.h"

#include "host/picture/screen_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host::picture {

namespace {

// weight/256 of b into a, every 8-bit channel at once.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t oddBytes = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8;
    const uint32_t evenBytes = ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight;
    return (oddBytes & 0x00FF00FFu) | (evenBytes & 0xFF00FF00u);
}

} // namespace

std::vector<SharpScaler::Tap> SharpScaler::taps(int sourceSize, int outputSize) {
    // The whole-number enlargement first: source pixel s covers enlarged
    // pixels s*k .. s*k + k - 1.
    const int k = std::max(1, outputSize / sourceSize);
    const int enlarged = sourceSize * k;
    std::vector<Tap> result(std::size_t(std::max(0, outputSize)));
    for (int i = 0; i < outputSize; ++i) {
        // The output pixel's centre in the enlarged picture, then a linear
        // look between its two nearest enlarged pixels.
        const double at =
            std::clamp((i + 0.5) * enlarged / outputSize - 0.5, 0.0, double(enlarged - 1));
        const int p = int(std::floor(at));
        const int q = std::min(p + 1, enlarged - 1);
        const uint16_t first = uint16_t(p / k);
        const uint16_t second = uint16_t(q / k);
        const int weight = first == second ? 0 : int(std::lround((at - p) * 256));
        if (weight == 0) {
            result[i] = Tap{first, first, 0};
        } else if (weight == 256) {
            result[i] = Tap{second, second, 0};
        } else {
            result[i] = Tap{first, second, uint16_t(weight)};
        }
    }
    return result;
}

void SharpScaler::resize(int width, int height) {
    columns_ = taps(PICTURE_WIDTH, width);
    rows_ = taps(PICTURE_HEIGHT, height);
    for (auto& row : rowCache_) {
        row.assign(std::size_t(std::max(0, width)), 0);
    }
    cachedRow_ = {-1, -1};
}

const uint32_t* SharpScaler::scaledRow(int sourceRow, const uint8_t* memory,
                                       const std::array<uint32_t, 256>& colours) {
    for (int slot = 0; slot < 2; ++slot) {
        if (cachedRow_[slot] == sourceRow) {
            return rowCache_[slot].data();
        }
    }
    // Rows are asked for top to bottom, at most two at a time.
    const int slot = nextSlot_;
    nextSlot_ ^= 1;
    cachedRow_[slot] = sourceRow;
    uint32_t* out = rowCache_[slot].data();
    const uint8_t* from = memory + sourceRow * PICTURE_WIDTH;
    const int width = int(columns_.size());
    if (width % PICTURE_WIDTH == 0) {
        // Whole-number widths (the window's own shape) repeat each pixel.
        const int k = width / PICTURE_WIDTH;
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            const uint32_t c = colours[from[x]];
            for (int i = 0; i < k; ++i) {
                *out++ = c;
            }
        }
        return rowCache_[slot].data();
    }
    const Tap* tap = columns_.data();
    for (int x = 0; x < width; ++x) {
        const uint32_t a = colours[from[tap[x].first]];
        out[x] = tap[x].weight == 0 ? a : mix(a, colours[from[tap[x].second]], tap[x].weight);
    }
    return out;
}

void SharpScaler::scale(const uint8_t* memory, const std::array<uint32_t, 256>& colours,
                        uint32_t* out, int pitchPixels) {
    cachedRow_ = {-1, -1}; // a new picture
    const std::size_t rowBytes = columns_.size() * sizeof(uint32_t);
    for (const Tap& tap : rows_) {
        const uint32_t* a = scaledRow(tap.first, memory, colours);
        if (tap.weight == 0) {
            std::memcpy(out, a, rowBytes);
        } else {
            // Channel by channel is byte by byte, whatever the pixel format.
            const uint8_t* __restrict ab = reinterpret_cast<const uint8_t*>(a);
            const uint8_t* __restrict bb =
                reinterpret_cast<const uint8_t*>(scaledRow(tap.second, memory, colours));
            uint8_t* __restrict ob = reinterpret_cast<uint8_t*>(out);
            const uint16_t weight = tap.weight;
            const uint16_t keep = uint16_t(256 - weight);
            for (std::size_t i = 0; i < rowBytes; ++i) {
                ob[i] = uint8_t((ab[i] * keep + bb[i] * weight) >> 8);
            }
        }
        out += pitchPixels;
    }
}

} // namespace host::picture
