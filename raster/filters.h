// SPDX-License-Identifier: GPL-2.0-or-later
// Filters over whole layers: the soft blur of the background generator, the
// decaying blur that makes text glow and fade, and the shimmering row copy.
#pragma once

#include "raster/layer.h"

#include <cstdint>

// Averages each byte with its left, upper and upper-left neighbours, passes
// times over the whole block; the start offset is ignored.
void blurLayer(LayerRef layer, uint16_t passes);

// One pass over rows 1 to 201 (relative to the start offset): each pixel
// becomes the mean of its four neighbours less a quarter, never below 0.
void decayBlur(LayerRef layer);

// Copies rows 0 to 199 of source to DrawTarget, each shifted sideways by a
// random amount of at most about amplitude / 2 pixels.
void wobbleCopy(LayerRef source, uint16_t amplitude);
