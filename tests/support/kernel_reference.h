// SPDX-License-Identifier: GPL-2.0-or-later
// Literal, slow forms of the per-pixel kernels, written step by step from
// their definitions, for the fast ones to be checked against.
#pragma once

#include "raster/fixed.h"
#include "raster/layer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace reference {

// A 64 KiB block owned by a test.
struct OwnedLayer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(LAYER_BYTES, 0);
    LayerRef at(uint16_t start = 0) { return LayerRef{bytes.data(), start}; }
    // Offsets wrap as in a 16-bit segment: 65,536 is byte 0 again.
    uint8_t& operator[](uint32_t offset) { return bytes[offset & 0xFFFF]; }
};

// A small generator of its own, so the inputs do not move the show's.
struct TestRandom {
    uint32_t state;
    explicit TestRandom(uint32_t seed) : state(seed) {}
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped.
        return state >> 8;
    }
    // Bytes come out below modulo, which must not be 0; 256 gives the full range.
    void fill(OwnedLayer& layer, uint32_t modulo) {
        for (uint8_t& b : layer.bytes) {
            b = static_cast<uint8_t>(next() % modulo);
        }
    }
};

// Works in place, so the order of visits is part of the result. Going down, a pixel's left and
// upper neighbours still hold the previous pass's values; only offsets up to 321 see new ones,
// through offset 0 or the wrap to the top.
inline void blurLayer(uint8_t* b, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        auto visit = [&](uint32_t p) {
            const uint32_t sum =
                b[p] + b[(p - 1) & 0xFFFF] + b[(p - 320) & 0xFFFF] + b[(p - 321) & 0xFFFF];
            b[p] = static_cast<uint8_t>(sum / 4);
        };
        visit(0);
        for (uint32_t p = 65535; p >= 1; --p) {
            visit(p);
        }
    }
}

// Also in place, bottom row first: each pixel mixes the already new values below and to its left
// with the old ones above and to its right.
inline void decayBlur(uint8_t* b, uint16_t start) {
    auto at = [&](uint32_t offset) -> uint8_t& { return b[(start + offset) & 0xFFFF]; };
    for (uint32_t x = 0; x < 320; ++x) {
        at(x) = 0;
        at(63680 + x) = 0;
    }
    for (uint32_t n = 201; n >= 1; --n) {
        const uint32_t p = n * 320;
        // These zeros feed the sums of this row, so they come before the loop. Clearing p + 320
        // also blanks the first pixel of the row below, which was computed a step earlier.
        at(p + 319) = 0;
        at(p + 320) = 0;
        at(p) = 0;
        at(p + 1) = 0;
        for (uint32_t x = 0; x <= 318; ++x) {
            const uint32_t sum = at(p + x - 320) + at(p + x - 1) + at(p + x + 1) + at(p + x + 320);
            // Taking 1 off makes even flat areas fade: four neighbours of 8 give 31 / 4 = 7. A sum
            // of 0 is kept apart because the unsigned subtraction would wrap and turn black into
            // 255.
            at(p + x) = sum == 0 ? 0 : static_cast<uint8_t>((sum - 1) / 4);
        }
    }
}

// The sample offset of a texture position: integer parts rounded down, the
// arithmetic taken modulo 65,536.
inline uint16_t sampleOffset(uint16_t start, int32_t x, int32_t y) {
    // The shift rounds down where a division would round toward zero: -0.5 gives -1, the pixel to
    // the left.
    const int32_t ix = x >> 16;
    const int32_t iy = y >> 16;
    return static_cast<uint16_t>(start + 320 * iy + ix);
}

inline Fixed wrapAdd(Fixed a, Fixed b) {
    // Added as unsigned, since overflow of a signed Fixed is undefined while this wraps modulo
    // 2^32.
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline Fixed wrapSub(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline void rotozoom(LayerRef source, LayerRef destination, Fixed a, Fixed b, uint16_t cx,
                     uint16_t cy) {
    // Chosen so that pixel (cx, cy) samples itself: cx steps of (a, b) and cy steps of (-b, a)
    // from here lead back to (cx, cy). With a = 65536 and b = 0 the start is (0, 0), a plain copy.
    const int64_t startU64 = int64_t{cx} * 65536 - int64_t{cx} * a + int64_t{cy} * b;
    const int64_t startV64 = int64_t{cy} * 65536 - int64_t{cx} * b - int64_t{cy} * a;
    Fixed startU = static_cast<Fixed>(static_cast<uint32_t>(startU64));
    Fixed startV = static_cast<Fixed>(static_cast<uint32_t>(startV64));
    uint16_t dest = destination.start;
    for (int row = 0; row < 200; ++row) {
        Fixed u = startU;
        Fixed v = startV;
        for (int col = 0; col < 320; ++col) {
            destination.layer[dest] = source.layer[sampleOffset(source.start, u, v)];
            ++dest;
            u = wrapAdd(u, a);
            v = wrapAdd(v, b);
        }
        startU = wrapSub(startU, b);
        startV = wrapAdd(startV, a);
    }
}

inline bool farApart(Fixed a, Fixed b) {
    // 0x1400000 is 320 pixels, a full row, in 16.16 fixed point.
    return std::llabs(int64_t{wrapSub(a, b)}) > 0x1400000;
}

inline void drawWarpCell(int k, const FixedPoint* grid, int cols, LayerRef source, LayerRef target,
                         int x0, int y0, int width, int height) {
    FixedPoint tl = grid[k];
    FixedPoint tr = grid[k + 1];
    FixedPoint bl = grid[k + cols + 1];
    FixedPoint br = grid[k + cols + 2];
    // All four tests must see the corners as given, because the shifts below change tl.x, which
    // two of them read.
    const bool a = farApart(tr.x, br.x);
    const bool b = farApart(tl.x, bl.x);
    const bool c = wrapSub(tr.x, tl.x) >= 0x1400000;
    const bool d = wrapSub(br.x, bl.x) >= 0x1400000;
    if (a) {
        tr.x = wrapAdd(tr.x, 0x2800000);
    }
    if (b) {
        tl.x = wrapAdd(tl.x, 0x2800000);
    }
    if (c) {
        tl.x = wrapAdd(tl.x, 0x1400000);
    }
    if (d) {
        bl.x = wrapAdd(bl.x, 0x1400000);
        // The shifts of tl.x add up: with b, c and d all true it moves by 640 + 320 + 640 pixels.
        tl.x = wrapAdd(tl.x, 0x2800000);
    }
    // Always an eighth, whatever the cell's size, so only 8 by 8 cells, as in a 40 by 25 grid,
    // span corner to corner.
    const FixedPoint leftStep{wrapSub(bl.x, tl.x) >> 3, wrapSub(bl.y, tl.y) >> 3};
    const FixedPoint rightStep{wrapSub(br.x, tr.x) >> 3, wrapSub(br.y, tr.y) >> 3};
    uint16_t dest = static_cast<uint16_t>(target.start + x0 + 320 * y0);
    for (int row = 0; row < height; ++row) {
        FixedPoint p = tl;
        const FixedPoint step{wrapSub(tr.x, tl.x) >> 3, wrapSub(tr.y, tl.y) >> 3};
        for (int col = 0; col < width; ++col) {
            target.layer[dest] = source.layer[sampleOffset(source.start, p.x, p.y)];
            ++dest;
            p = FixedPoint{wrapAdd(p.x, step.x), wrapAdd(p.y, step.y)};
        }
        dest = static_cast<uint16_t>(dest + 320 - width);
        tl = FixedPoint{wrapAdd(tl.x, leftStep.x), wrapAdd(tl.y, leftStep.y)};
        tr = FixedPoint{wrapAdd(tr.x, rightStep.x), wrapAdd(tr.y, rightStep.y)};
    }
}

inline void drawWarpGrid(LayerRef source, LayerRef target, int rows, int cols,
                         const FixedPoint* grid) {
    // Rounded up so that the cells cover the screen, which can leave the last ones cut or unused:
    // 48 columns give a width of 7, so the 46th is 5 wide and the 47th ends the drawing.
    const int cellWidth = (cols + 319) / cols;
    const int cellHeight = (rows + 199) / rows;
    int x0 = 0;
    for (int i = 0; i < cols; ++i) {
        const int width = x0 + cellWidth - 1 < 320 ? cellWidth : 320 - x0;
        if (width <= 0) {
            return;
        }
        int y0 = 0;
        for (int j = 0; j < rows; ++j) {
            const int height = y0 + cellHeight - 1 < 200 ? cellHeight : 200 - y0;
            if (height <= 0) {
                break;
            }
            // The grid holds cols + 1 points a row and needs rows + 1 rows, as each cell also
            // reads the points right of and below it.
            drawWarpCell((cols + 1) * j + i, grid, cols, source, target, x0, y0, width, height);
            y0 += cellHeight;
        }
        x0 += cellWidth;
    }
}

} // namespace reference
