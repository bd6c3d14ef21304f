// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's two per-pixel loops, each in a portable form and in one for
// processors with 512-bit vectors and one for those with 256-bit ones; all
// give the same picture to the bit.
//
// A source row is first "softened": taken into linear light and spread along
// the line by the column table's four taps, giving the light at every output
// column. Each output row then "shades" one or two softened rows: their
// light weighted by the row table, back to screen levels. The *Avx512 forms
// need cpu::hasAvx512(), the *Avx2 forms cpu::hasAvx2().
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host::picture::crt {

// Taps reach two source pixels past each edge, which repeat the edge pixel.
constexpr int EDGE = 2;
// The vector kernel's columns at once, and how many source pixels their
// taps may span.
constexpr int BLOCK = 16;
constexpr int WINDOW = 32;
// A source row in linear light, one plane per channel (R, G, B), source pixel
// i at i + EDGE; long enough for a window read from the last tap's start.
constexpr int LINEAR_ROW = 384;
static_assert(LINEAR_ROW >= 320 + EDGE + WINDOW);
using LinearRow = std::array<std::array<uint32_t, LINEAR_ROW>, 3>;

// The column table as the kernels read it: for each output column (the last
// block padded with copies of the last column), where its taps start in a
// LinearRow and their weights, which sum to 65,536.
struct ColumnLayout {
    int width = 0;
    int padded = 0; // width rounded up to a whole block
    std::vector<uint16_t> start;
    std::array<std::vector<uint32_t>, 4> weight;
    // Per block, its first column's start; per column, its start from there.
    std::vector<uint16_t> blockStart;
    std::vector<int32_t> inBlock;
    // Every block's taps within WINDOW pixels of its start (not so below
    // about 180 columns, where the vector kernel leaves softening to the other).
    bool windowsFit = true;
    // Every eight columns' taps, from the first's start, within sixteen
    // pixels, as the 256-bit kernel needs (not so below about 210 columns).
    bool eightsFit = true;
};

// The layout of columns whose taps start at source pixel firstTap (from -EDGE)
// with these weights.
ColumnLayout layoutColumns(const std::vector<int>& firstTap,
                           const std::vector<std::array<uint32_t, 4>>& weight);

// Colours in linear light, 16 bits a channel: R, G, B.
using LinearPalette = std::array<std::array<uint16_t, 3>, 256>;
void linearRow(const uint8_t* indices, const LinearPalette& linear, LinearRow& row);

// A softened row: three planes of layout.padded floats (R, G, B), each a
// whole number, the weighted sum of its taps over 65,536 rounded down.
void softenRow(const ColumnLayout& layout, const LinearRow& row, float* planes);
void softenRowAvx512(const ColumnLayout& layout, const LinearRow& row, float* planes);
void softenRowAvx2(const ColumnLayout& layout, const LinearRow& row, float* planes);

// An output row of width ARGB8888 pixels: the light of first x firstWeight
// / 256 plus second x secondWeight / 256, rounded down and at most 65,535,
// as a screen level (crt_levels.h). second is read only when secondWeight is
// not 0; padded is the planes' length.
struct RowMix {
    const float* first;
    const float* second;
    uint32_t firstWeight;
    uint32_t secondWeight;
};
void shadeRow(const RowMix& mix, int width, int padded, uint32_t* out);
void shadeRowAvx512(const RowMix& mix, int width, int padded, uint32_t* out);
void shadeRowAvx2(const RowMix& mix, int width, int padded, uint32_t* out);

} // namespace host::picture::crt
