// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler's per-pixel loops over one row.
#pragma once

#include <array>
#include <cstdint>

namespace host::picture::scaler {

// The colours of a picture, and each of their four bytes in a plane of its
// own for the byte-vector kernel to look up 64 at a time.
struct Palette {
    std::array<uint32_t, 256> colours{};
    alignas(64) std::array<std::array<uint8_t, 256>, 4> planes{};
    void set(const std::array<uint32_t, 256>& to);
};

// Each of count indices through the palette. The *Vector forms need
// cpu::hasAvx512Bytes(); the plain ones are there for the tests to hold them to.
void colourRow(const uint8_t* indices, int count, const Palette& palette, uint32_t* out);
void colourRowPlain(const uint8_t* indices, int count, const Palette& palette, uint32_t* out);
void colourRowVector(const uint8_t* indices, int count, const Palette& palette, uint32_t* out);

// weight/256 of b into a, channel by channel: (a x (256 - weight) + b x
// weight) / 256 rounded down, for each byte of count pixels.
void blendRow(const uint32_t* a, const uint32_t* b, int count, uint32_t weight, uint32_t* out);
void blendRowPlain(const uint32_t* a, const uint32_t* b, int count, uint32_t weight, uint32_t* out);
void blendRowVector(const uint32_t* a, const uint32_t* b, int count, uint32_t weight,
                    uint32_t* out);

// Each of count colours k times over (count a multiple of 4): a row enlarged
// k times across.
void widenRow(const uint32_t* colours, int count, int k, uint32_t* out);
// The same in plain loops, for processors without SSE2.
void widenRowPlain(const uint32_t* colours, int count, int k, uint32_t* out);

} // namespace host::picture::scaler
