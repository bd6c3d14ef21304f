// SPDX-License-Identifier: GPL-2.0-or-later
// The sharp scaler's per-pixel loops over one row.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// Where an output pixel's colour comes from along one axis: from source
// pixel first, mixed with weight/256 of source pixel second.
struct Tap {
    uint16_t first;
    uint16_t second;
    uint16_t weight;
    bool operator==(const Tap&) const = default;
};

// A row's taps across as the vector form reads them, in blocks of 16
// columns (the last padded with copies of the last column): each block's
// first source pixel, and each column's two from there.
struct Across {
    std::vector<Tap> taps;
    std::vector<uint16_t> blockStart;
    std::vector<int32_t> first, second, weight;
    // Every block's taps within 32 source pixels of its start.
    bool windowsFit = true;
};
Across across(const std::vector<Tap>& taps);
// Source pixels a row of colours scaled across must hold, for the vector form's reads.
constexpr int ACROSS_ROW = 320 + 32;

// A row of 320 colours scaled across through the taps.
void scaleAcross(const uint32_t* colours, const Across& across, uint32_t* out);
void scaleAcrossPlain(const uint32_t* colours, const Across& across, uint32_t* out);
void scaleAcrossVector(const uint32_t* colours, const Across& across, uint32_t* out);

// Each of count colours k times over (count a multiple of 4): a row enlarged
// k times across.
void widenRow(const uint32_t* colours, int count, int k, uint32_t* out);
// The same in plain loops, for processors without SSE2.
void widenRowPlain(const uint32_t* colours, int count, int k, uint32_t* out);

} // namespace host::picture::scaler
