// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/warp_scroller.h"

#include "clock/frame_clock.h"
#include "raster/layer.h"
#include "raster/palette.h"
#include "scenes/starfield.h"
#include "scenes/texture_offset.h"
#include "text/text_sprite.h"

void runWarpScroller(const WarpScene& scene) {
    uint16_t shown = 0;
    drawStarfield();
    const TextBlock& block = scene.textBlock;
    drawTextBlock(block.text, block.position, block.scale, block.repeats);
    DrawTarget = workLayer;
    textureOffset = 0;
    setupWarpGrid(scene.quad);
    // From white after the opening, from black after another scroller.
    fadeToPalette(WARP_FADE_FRAMES, layerPalette);
    const uint16_t fadeOutAt = static_cast<uint16_t>(scene.frames - WARP_FADE_FRAMES);
    for (;;) {
        stepFade();
        drawWarpGrid(LayerRef{backLayer.layer, textureOffset}, GRID_ROWS, GRID_COLUMNS, warpGrid);
        textureOffset = static_cast<uint16_t>(textureOffset + scene.quad.scrollStep);
        composeLayers(VideoPage, textLayer, workLayer);
        ++shown;
        waitFrame();
        // A key (again) restarts the fade from wherever the palette is.
        if (skipRequested || shown == fadeOutAt) {
            shown = fadeOutAt;
            fadeToColour(WARP_FADE_FRAMES, 0, 0, 0);
            skipRequested = 0;
        }
        if (quitRequested || shown > scene.frames) {
            break;
        }
    }
    skipRequested = 0;
    // The fade may leave remainders below a level; the next fade-in starts
    // from exact black.
    setPaletteAll(0, 0, 0);
}
