// SPDX-License-Identifier: GPL-2.0-or-later
#include "warp/warp_grid.h"

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Draws a picture bent through a grid of texture points, each the place in the source that a
// corner of a screen cell shows. setupWarpGrid turns four curved edges into such a grid, and
// drawWarpGrid cuts the screen into cells and has drawWarpCell interpolate between their corners.
// Points lie row by row, one more per row than there are cells, in 16.16 fixed point. This shared
// grid must be filled before it is drawn, here or by buildTunnelMap, and whoever fills it last
// wins.
WarpGrid warpGrid;

namespace {

// Working storage of setupWarpGrid only.
FixedPoint leftEdge[GRID_ROWS + 1];
// fillWarpGrid uses these arrays up, turning some coordinates into steps and advancing others, so
// the curves must be built anew before every fill.
FixedPoint rightEdge[GRID_ROWS + 1];
FixedPoint topEdge[GRID_COLUMNS + 1];
FixedPoint bottomEdge[GRID_COLUMNS + 1];

// Fixed arithmetic wraps modulo 2^32 like the 32-bit registers it was made for.
inline Fixed add(Fixed a, Fixed b) {
    // The sum is formed unsigned because signed overflow is undefined in C++.
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline Fixed sub(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The factor is a plain integer, not a Fixed, so no shift follows: 0x18000 (1.5) times 2 is
// 0x30000 (3.0).
inline Fixed mul(Fixed a, int32_t b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr Fixed FIXED_320 = 0x1400000;
// A full turn in buildTunnelMap: an angle of 2 pi gives 320 * 131072, which is 640 * 65536.
constexpr Fixed FIXED_640 = 0x2800000;

// The limit itself doesn't count as apart: a distance of exactly 320 gives false, in either
// direction.
inline bool apart(Fixed a, Fixed b) {
    const Fixed d = sub(a, b);
    return d > FIXED_320 || d < -FIXED_320;
}

#if defined(__SSE2__)
// base + r * step for r = 0..3 and r = 4..7, wrapping like 32-bit registers.
inline void ramp(Fixed base, Fixed step, __m128i& low, __m128i& high) {
    const auto b = static_cast<uint32_t>(base);
    const auto s = static_cast<uint32_t>(step);
    low = _mm_setr_epi32(static_cast<int>(b), static_cast<int>(b + s), static_cast<int>(b + 2 * s),
                         static_cast<int>(b + 3 * s));
    high = _mm_add_epi32(low, _mm_set1_epi32(static_cast<int>(4 * s)));
}

// An 8 x 8 cell whose target bytes do not wrap and whose source is another
// block, so the order of the samples does not matter: the eight rows go
// side by side through the vector lanes, a column of the cell per step.
// Only the low 16 bits of a sample offset count, so the integer parts can
// be cut to 16 bits before the multiplication by 320.
void drawCell8x8(uint8_t* out, const uint8_t* src, uint16_t srcStart, FixedPoint tl, FixedPoint tr,
                 FixedPoint leftStep, FixedPoint rightStep) {
    __m128i u0, u1, v0, v1, rx0, rx1, ry0, ry1;
    ramp(tl.x, leftStep.x, u0, u1);
    ramp(tl.y, leftStep.y, v0, v1);
    ramp(tr.x, rightStep.x, rx0, rx1);
    ramp(tr.y, rightStep.y, ry0, ry1);
    // The right edge less the left, over eight columns, for every row at once. The shift must
    // round as the one in drawWarpCell does, or cells would differ between the two paths.
    const __m128i sx0 = _mm_srai_epi32(_mm_sub_epi32(rx0, u0), 3);
    const __m128i sx1 = _mm_srai_epi32(_mm_sub_epi32(rx1, u1), 3);
    const __m128i sy0 = _mm_srai_epi32(_mm_sub_epi32(ry0, v0), 3);
    const __m128i sy1 = _mm_srai_epi32(_mm_sub_epi32(ry1, v1), 3);
    const __m128i rowBytes = _mm_set1_epi16(320);
    const __m128i start = _mm_set1_epi16(static_cast<short>(srcStart));
#pragma GCC unroll 8
    for (int c = 0; c < 8; ++c) {
        // The pack saturates to signed 16 bits. Arithmetic shifts leave values that fit; a logical
        // shift could give up to 65535, which would be clamped to 32767 and sample the wrong
        // place.
        const __m128i iu = _mm_packs_epi32(_mm_srai_epi32(u0, 16), _mm_srai_epi32(u1, 16));
        const __m128i iv = _mm_packs_epi32(_mm_srai_epi32(v0, 16), _mm_srai_epi32(v1, 16));
        const __m128i off = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(iv, rowBytes), iu), start);
        // Each half carries four 16-bit offsets, rows 0 to 3 in lo and rows 4 to 7 in hi, lowest
        // row in the lowest bits.
        const auto lo = static_cast<uint64_t>(_mm_cvtsi128_si64(off));
        const auto hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(off, off)));
        uint8_t* column = out + c;
        column[0] = src[static_cast<uint16_t>(lo)];
        column[320] = src[static_cast<uint16_t>(lo >> 16)];
        column[640] = src[static_cast<uint16_t>(lo >> 32)];
        column[960] = src[static_cast<uint16_t>(lo >> 48)];
        column[1280] = src[static_cast<uint16_t>(hi)];
        column[1600] = src[static_cast<uint16_t>(hi >> 16)];
        column[1920] = src[static_cast<uint16_t>(hi >> 32)];
        column[2240] = src[static_cast<uint16_t>(hi >> 48)];
        // Stepping after the reads puts column 0 exactly on the left edge; the right edge is left
        // to the next cell.
        u0 = _mm_add_epi32(u0, sx0);
        u1 = _mm_add_epi32(u1, sx1);
        v0 = _mm_add_epi32(v0, sy0);
        v1 = _mm_add_epi32(v1, sy1);
    }
}
#endif

} // namespace

// With all points at zero, drawing the grid repeats the single byte at the source's start over the
// whole screen.
void resetWarpGrid() {
    std::fill(std::begin(warpGrid), std::end(warpGrid), FixedPoint{0, 0});
}

// A quadratic Bezier curve by repeated interpolation: a walks from start to control while c walks
// from control to end, and point i lies i/n of the way from a to c. Writes n + 1 points; n must be
// above 0.
void buildEdgeCurve(FixedPoint start, FixedPoint end, FixedPoint control, int16_t n,
                    FixedPoint* out) {
    FixedPoint a = start;
    FixedPoint c = control;
    // Division drops the remainder, so the last point may miss end by a few raw units, fewer than
    // 2n.
    const FixedPoint da{sub(control.x, start.x) / n, sub(control.y, start.y) / n};
    const FixedPoint dc{sub(end.x, control.x) / n, sub(end.y, control.y) / n};
    out[0] = start;
    for (int16_t i = 1; i <= n; ++i) {
        a = FixedPoint{add(a.x, da.x), add(a.y, da.y)};
        c = FixedPoint{add(c.x, dc.x), add(c.y, dc.y)};
        // Dividing before multiplying keeps the product within the size of the difference, at the
        // price of precision. With raw values start 0, control 100, end 100 and n = 4, point 2 is
        // (100 - 50) / 4 * 2 + 50 = 74, where the exact curve has 75.
        out[i] =
            FixedPoint{add(mul(sub(c.x, a.x) / n, i), a.x), add(mul(sub(c.y, a.y) / n, i), a.y)};
    }
}

// Takes x from left and right and y from top and bottom; the other coordinate of each edge is not
// used. Overwrites the edges as it goes, and needs rows and cols above 0.
void fillWarpGrid(int16_t rows, int16_t cols, FixedPoint* left, FixedPoint* right, FixedPoint* top,
                  FixedPoint* bottom, FixedPoint* grid) {
    for (int16_t i = 0; i <= cols; ++i) {
        // From here on bottom[i].y is the step per row, as right[j].x becomes the step per column
        // below.
        bottom[i].y = sub(bottom[i].y, top[i].y) / rows;
    }
    for (int16_t j = 0; j <= rows; ++j) {
        right[j].x = sub(right[j].x, left[j].x) / cols;
    }
    int k = 0;
    for (int16_t j = 0; j <= rows; ++j) {
        for (int16_t i = 0; i <= cols; ++i) {
            grid[k] = FixedPoint{left[j].x, top[i].y};
            // Each column's y moves on once per row, so top[i].y always holds the value for the
            // current row. left[j].x moves along the row: from 0 to 320 over 40 columns it steps
            // by 8.
            top[i].y = add(top[i].y, bottom[i].y);
            left[j].x = add(left[j].x, right[j].x);
            ++k;
        }
    }
}

void setupWarpGrid(const WarpQuad& quad) {
    buildEdgeCurve(quad.topLeft, quad.bottomLeft, quad.leftControl, GRID_ROWS, leftEdge);
    buildEdgeCurve(quad.topRight, quad.bottomRight, quad.rightControl, GRID_ROWS, rightEdge);
    buildEdgeCurve(quad.topLeft, quad.topRight, quad.topControl, GRID_COLUMNS, topEdge);
    buildEdgeCurve(quad.bottomRight, quad.bottomLeft, quad.bottomControl, GRID_COLUMNS, bottomEdge);
    fillWarpGrid(GRID_ROWS, GRID_COLUMNS, leftEdge, rightEdge, topEdge, bottomEdge, warpGrid);
}

void drawWarpGrid(LayerRef source, int16_t rows, int16_t cols, const FixedPoint* grid) {
    // Rounded up so that the cells cover the full width: 30 columns give 349 / 30 = 11 pixels, and
    // the last column, starting at 319, is trimmed to 1.
    const int16_t cellWidth = static_cast<int16_t>((cols + 319) / cols);
    const int16_t cellHeight = static_cast<int16_t>((rows + 199) / rows);
    int16_t x0 = 0;
    for (int16_t i = 0; i < cols; ++i) {
        const int16_t width = x0 + cellWidth - 1 < 320 ? cellWidth : static_cast<int16_t>(320 - x0);
        // Rounding up can use up the screen early. With 50 columns of 7 pixels, column 46 would
        // start at 322, and so would all after it lie outside; a row past the bottom likewise ends
        // its column below.
        if (width <= 0) {
            return;
        }
        int16_t y0 = 0;
        for (int16_t j = 0; j < rows; ++j) {
            const int16_t height =
                y0 + cellHeight - 1 < 200 ? cellHeight : static_cast<int16_t>(200 - y0);
            if (height <= 0) {
                break;
            }
            drawWarpCell((cols + 1) * j + i, grid, cols, source, DrawTarget, x0, y0, width, height);
            y0 = static_cast<int16_t>(y0 + cellHeight);
        }
        x0 = static_cast<int16_t>(x0 + cellWidth);
    }
}

void drawWarpCell(int k, const FixedPoint* grid, int16_t cols, LayerRef source, LayerRef target,
                  int16_t x0, int16_t y0, int16_t width, int16_t height) {
    FixedPoint tl = grid[k];
    FixedPoint tr = grid[k + 1];
    FixedPoint bl = grid[k + cols + 1];
    const FixedPoint br = grid[k + cols + 2];

    // Cells that straddle the tunnel map's seam get their corners moved to
    // one side of it; every test looks at the corners as read.
    const bool a = apart(tr.x, br.x);
    const bool b = apart(tl.x, bl.x);
    const bool c = sub(tr.x, tl.x) >= FIXED_320;
    const bool d = sub(br.x, bl.x) >= FIXED_320;
    if (a) {
        tr.x = add(tr.x, FIXED_640);
    }
    if (b) {
        tl.x = add(tl.x, FIXED_640);
    }
    if (c) {
        tl.x = add(tl.x, FIXED_320);
    }
    if (d) {
        bl.x = add(bl.x, FIXED_320);
        tl.x = add(tl.x, FIXED_640);
    }

    // The divisor is 8 whatever the cell's size.
    const Fixed leftStepX = sub(bl.x, tl.x) >> 3;
    // The shift rounds towards minus infinity, so a raw difference of -9 steps by -2, not -1.
    const Fixed leftStepY = sub(bl.y, tl.y) >> 3;
    const Fixed rightStepX = sub(br.x, tr.x) >> 3;
    const Fixed rightStepY = sub(br.y, tr.y) >> 3;

    const uint8_t* src = source.layer;
    uint8_t* dst = target.layer;
    const uint32_t srcStart = source.start;
    uint32_t dest = (target.start + x0 + 320u * static_cast<uint32_t>(y0)) & 0xFFFF;
#if defined(__SSE2__)
    // The fast path writes up to 7 * 320 + 7 bytes past dest without wrapping, hence the bound;
    // cells of other sizes, wrapping ones and copies within one block take the loop below.
    if (width == 8 && height == 8 && dest + 7 * 320 + 8 <= LAYER_BYTES && src != dst) {
        drawCell8x8(dst + dest, src, static_cast<uint16_t>(srcStart), tl, tr,
                    FixedPoint{leftStepX, leftStepY}, FixedPoint{rightStepX, rightStepY});
        return;
    }
#endif
    for (int16_t row = 0; row < height; ++row) {
        // Only the low 16 bits of the offset count, so logical shifts give the
        // same sample as arithmetic ones.
        uint32_t px = static_cast<uint32_t>(tl.x);
        uint32_t py = static_cast<uint32_t>(tl.y);
        // Taken anew for each row, because the left and right edges move by different steps.
        const uint32_t sx = static_cast<uint32_t>(sub(tr.x, tl.x) >> 3);
        const uint32_t sy = static_cast<uint32_t>(sub(tr.y, tl.y) >> 3);
        for (int16_t col = 0; col < width; ++col) {
            dst[dest] = src[(srcStart + 320u * (py >> 16) + (px >> 16)) & 0xFFFF];
            dest = (dest + 1) & 0xFFFF;
            px += sx;
            py += sy;
        }
        // The row has already moved dest by width, so a cell 8 wide skips 312 bytes to reach its
        // next row.
        dest = (dest + 320 - width) & 0xFFFF;
        tl.x = add(tl.x, leftStepX);
        tl.y = add(tl.y, leftStepY);
        tr.x = add(tr.x, rightStepX);
        tr.y = add(tr.y, rightStepY);
    }
}
