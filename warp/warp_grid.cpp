#include "warp/warp_grid.h"

#include <algorithm>
#include <iterator>

WarpGrid warpGrid;

namespace {

// Working storage of setupWarpGrid only.
FixedPoint leftEdge[GRID_ROWS + 1];
FixedPoint rightEdge[GRID_ROWS + 1];
FixedPoint topEdge[GRID_COLUMNS + 1];
FixedPoint bottomEdge[GRID_COLUMNS + 1];

// Fixed arithmetic wraps modulo 2^32 like the 32-bit registers it was made for.
inline Fixed add(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline Fixed sub(Fixed a, Fixed b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline Fixed mul(Fixed a, int32_t b) {
    return static_cast<Fixed>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

constexpr Fixed FIXED_320 = 0x1400000;
constexpr Fixed FIXED_640 = 0x2800000;

inline bool apart(Fixed a, Fixed b) {
    const Fixed d = sub(a, b);
    return d > FIXED_320 || d < -FIXED_320;
}

} // namespace

void resetWarpGrid() {
    std::fill(std::begin(warpGrid), std::end(warpGrid), FixedPoint{0, 0});
}

void buildEdgeCurve(FixedPoint start, FixedPoint end, FixedPoint control, int16_t n,
                    FixedPoint* out) {
    FixedPoint a = start;
    FixedPoint c = control;
    const FixedPoint da{sub(control.x, start.x) / n, sub(control.y, start.y) / n};
    const FixedPoint dc{sub(end.x, control.x) / n, sub(end.y, control.y) / n};
    out[0] = start;
    for (int16_t i = 1; i <= n; ++i) {
        a = FixedPoint{add(a.x, da.x), add(a.y, da.y)};
        c = FixedPoint{add(c.x, dc.x), add(c.y, dc.y)};
        out[i] =
            FixedPoint{add(mul(sub(c.x, a.x) / n, i), a.x), add(mul(sub(c.y, a.y) / n, i), a.y)};
    }
}

void fillWarpGrid(int16_t rows, int16_t cols, FixedPoint* left, FixedPoint* right, FixedPoint* top,
                  FixedPoint* bottom, FixedPoint* grid) {
    for (int16_t i = 0; i <= cols; ++i) {
        bottom[i].y = sub(bottom[i].y, top[i].y) / rows;
    }
    for (int16_t j = 0; j <= rows; ++j) {
        right[j].x = sub(right[j].x, left[j].x) / cols;
    }
    int k = 0;
    for (int16_t j = 0; j <= rows; ++j) {
        for (int16_t i = 0; i <= cols; ++i) {
            grid[k] = FixedPoint{left[j].x, top[i].y};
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
    const int16_t cellWidth = static_cast<int16_t>((cols + 319) / cols);
    const int16_t cellHeight = static_cast<int16_t>((rows + 199) / rows);
    int16_t x0 = 0;
    for (int16_t i = 0; i < cols; ++i) {
        const int16_t width = x0 + cellWidth - 1 < 320 ? cellWidth : static_cast<int16_t>(320 - x0);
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
    const Fixed leftStepY = sub(bl.y, tl.y) >> 3;
    const Fixed rightStepX = sub(br.x, tr.x) >> 3;
    const Fixed rightStepY = sub(br.y, tr.y) >> 3;

    const uint8_t* src = source.layer;
    uint8_t* dst = target.layer;
    const uint32_t srcStart = source.start;
    uint32_t dest = (target.start + x0 + 320u * static_cast<uint32_t>(y0)) & 0xFFFF;
    for (int16_t row = 0; row < height; ++row) {
        // Only the low 16 bits of the offset count, so logical shifts give the
        // same sample as arithmetic ones.
        uint32_t px = static_cast<uint32_t>(tl.x);
        uint32_t py = static_cast<uint32_t>(tl.y);
        const uint32_t sx = static_cast<uint32_t>(sub(tr.x, tl.x) >> 3);
        const uint32_t sy = static_cast<uint32_t>(sub(tr.y, tl.y) >> 3);
        for (int16_t col = 0; col < width; ++col) {
            dst[dest] = src[(srcStart + 320u * (py >> 16) + (px >> 16)) & 0xFFFF];
            dest = (dest + 1) & 0xFFFF;
            px += sx;
            py += sy;
        }
        dest = (dest + 320 - width) & 0xFFFF;
        tl.x = add(tl.x, leftStepX);
        tl.y = add(tl.y, leftStepY);
        tr.x = add(tr.x, rightStepX);
        tr.y = add(tr.y, rightStepY);
    }
}
