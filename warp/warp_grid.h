// SPDX-License-Identifier: GPL-2.0-or-later
// The grid warp mapper: the screen as 40 x 25 cells of 8 x 8 pixels, each
// painted by bilinear interpolation between the texture positions stored
// at its four corners.
#pragma once

#include "raster/fixed.h"
#include "raster/layer.h"

#include <cstdint>

constexpr int16_t GRID_COLUMNS = 40;
constexpr int16_t GRID_ROWS = 25;
constexpr int WARP_GRID_POINTS = (GRID_ROWS + 1) * (GRID_COLUMNS + 1);

// Texture positions of the cell corners, row-major: corner column i and
// corner row j at j * 41 + i, belonging to screen pixel (8i, 8j).
using WarpGrid = FixedPoint[WARP_GRID_POINTS];

// The program's one grid, rebuilt by every scene that warps.
extern WarpGrid warpGrid;

// Four corners and four edge control points, clockwise from the top left,
// each corner followed by the control point of the edge that leaves it; the
// scenes that use a quad also scroll their texture by its scrollStep.
struct WarpQuad {
    FixedPoint topLeft;
    FixedPoint topControl;
    FixedPoint topRight;
    FixedPoint rightControl;
    FixedPoint bottomRight;
    FixedPoint bottomControl;
    FixedPoint bottomLeft;
    FixedPoint leftControl;
    int16_t scrollStep;
};

// Rebuilds warpGrid from the quad's four quadratic edge curves.
void setupWarpGrid(const WarpQuad& quad);

// n + 1 points of the quadratic curve from start to end, by repeated
// interpolation in Fixed.
void buildEdgeCurve(FixedPoint start, FixedPoint end, FixedPoint control, int16_t n,
                    FixedPoint* out);

// Interpolates (rows + 1) x (cols + 1) points between the edge curves: x
// across each row, y down each column. Overwrites the edge arrays.
void fillWarpGrid(int16_t rows, int16_t cols, FixedPoint* left, FixedPoint* right, FixedPoint* top,
                  FixedPoint* bottom, FixedPoint* grid);

// Paints DrawTarget by sampling source through the grid.
void drawWarpGrid(LayerRef source, int16_t rows, int16_t cols, const FixedPoint* grid);

// One cell whose top-left corner is grid point k, at screen (x0, y0).
void drawWarpCell(int k, const FixedPoint* grid, int16_t cols, LayerRef source, LayerRef target,
                  int16_t x0, int16_t y0, int16_t width, int16_t height);

// Clears warpGrid.
void resetWarpGrid();
