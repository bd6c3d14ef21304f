// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look as it was first drawn, step by step and unhurried, for tests
// and the benchmark to hold the fast kernels against: from the same column
// and row tables, with every screen level looked up in a table of exact
// powers. Not part of the program.
#pragma once

#include "host/picture/crt_look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

using host::picture::CrtLook;
namespace crt = host::picture::crt;

class CrtRender {
  public:
    CrtRender() : toScreen_(65536) {
        for (int v = 0; v < 65536; ++v) {
            toScreen_[std::size_t(v)] =
                uint8_t(std::lround(255.0 * std::pow(v / 65535.0, 1.0 / crt::GAMMA)));
        }
    }

    // The exact level of linear light.
    uint8_t level(uint32_t linear) const { return toScreen_[linear]; }

    void render(const CrtLook& tables, const uint8_t* memory,
                const std::array<uint32_t, 256>& colours, uint32_t* out, int pitchPixels) const {
        const crt::LinearPalette linear = crt::linearPalette(colours);
        const std::size_t width = tables.columns().size();
        // Every source row softened across, 16 bits a channel.
        std::vector<uint16_t> softened(crt::SOURCE_HEIGHT * width * 3);
        for (int row = 0; row < crt::SOURCE_HEIGHT; ++row) {
            const uint8_t* from = memory + row * crt::SOURCE_WIDTH;
            for (std::size_t x = 0; x < width; ++x) {
                const CrtLook::Column& c = tables.columns()[x];
                for (int ch = 0; ch < 3; ++ch) {
                    uint32_t sum = 0;
                    for (int t = 0; t < 4; ++t) {
                        sum += linear[from[c.source[t]]][ch] * c.weight[t];
                    }
                    softened[(row * width + x) * 3 + ch] = uint16_t(sum >> 16);
                }
            }
        }
        for (const CrtLook::Row& r : tables.rows()) {
            for (std::size_t x = 0; x < width; ++x) {
                uint32_t pixel = 0xFF000000u;
                for (int ch = 0; ch < 3; ++ch) {
                    const uint32_t a = softened[(r.first * width + x) * 3 + ch];
                    const uint32_t b = softened[(r.second * width + x) * 3 + ch];
                    const uint32_t light =
                        std::min<uint32_t>(65535, (a * r.firstWeight + b * r.secondWeight) >> 8);
                    pixel |= uint32_t(toScreen_[light]) << (16 - 8 * ch);
                }
                out[x] = pixel;
            }
            out += pitchPixels;
        }
    }

  private:
    std::vector<uint8_t> toScreen_;
};

} // namespace reference
