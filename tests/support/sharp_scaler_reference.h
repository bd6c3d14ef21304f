// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler as it was first written, pixel by pixel from its taps,
// for the fast one to be held to byte for byte. Not part of the program.
#pragma once

#include "host/picture/sharp_scaler.h"

#include <array>
#include <cstdint>
#include <vector>

namespace reference {

using host::picture::SharpScaler;

// weight/256 of b into a, channel by channel.
inline uint32_t mixPixel(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t x = a >> shift & 0xFF;
        const uint32_t y = b >> shift & 0xFF;
        out |= ((x * (256 - weight) + y * weight) >> 8) << shift;
    }
    return out;
}

// Across first, then down, each step rounded down.
inline void sharpScale(const uint8_t* memory, const std::array<uint32_t, 256>& colours, int width,
                       int height, uint32_t* out, int pitchPixels) {
    const auto columns = SharpScaler::taps(320, width);
    const auto rows = SharpScaler::taps(200, height);
    auto across = [&](int row, int x) {
        const uint8_t* from = memory + row * 320;
        const SharpScaler::Tap& c = columns[std::size_t(x)];
        return mixPixel(colours[from[c.first]], colours[from[c.second]], c.weight);
    };
    for (int y = 0; y < height; ++y) {
        const SharpScaler::Tap& r = rows[std::size_t(y)];
        for (int x = 0; x < width; ++x) {
            out[std::size_t(y) * pitchPixels + x] =
                mixPixel(across(r.first, x), across(r.second, x), r.weight);
        }
    }
}

} // namespace reference
