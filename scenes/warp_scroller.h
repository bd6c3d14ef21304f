// SPDX-License-Identifier: GPL-2.0-or-later
// Three scenes of one kind: a still page of glowing text over a starfield
// that streams through a bent view. A constant record tells them apart.
#pragma once

#include "raster/fixed.h"
#include "warp/warp_grid.h"

#include <cstdint>

// A page of text with its marks: "^" next line, "~" half a line down.
struct TextBlock {
    FixedPoint position;
    FixedPoint scale;
    const char* text;
    uint8_t repeats;
};

struct WarpScene {
    const WarpQuad& quad;
    const TextBlock& textBlock;
    uint16_t frames;
};

constexpr int WARP_SCENE_COUNT = 3;
// In the order they are played.
extern const WarpScene warpScenes[WARP_SCENE_COUNT];

// Frames at the end of a scene given to its fade to black.
constexpr uint16_t WARP_FADE_FRAMES = 32;

void runWarpScroller(const WarpScene& scene);
