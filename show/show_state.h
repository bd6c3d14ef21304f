// SPDX-License-Identifier: GPL-2.0-or-later
// What the program entry owns for the whole run: the three layers, their
// blocks, and the font.
#pragma once

#include "raster/layer.h"
#include "text/vector_font.h"

extern LayerBlock backBlock;
extern LayerBlock textBlock;
extern LayerBlock workBlock;

// Background, low nibble of every composition, texture of the warps.
extern LayerRef backLayer;
// Every glyph lands here; high nibble of every composition.
extern LayerRef textLayer;
// Output of the warps, or the composite that is then warped.
extern LayerRef workLayer;

extern VectorFont font;

// Starts every subsystem afresh, as at program start (for tests, and before
// each run of the show).
void resetShow();
