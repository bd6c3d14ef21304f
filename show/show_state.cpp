// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/show_state.h"

#include "music/music.h"
#include "raster/palette.h"
#include "raster/random.h"
#include "scenes/greetings.h"
#include "scenes/letter_drop.h"
#include "scenes/scene_text.h"
#include "show/frame_clock.h"
#include "warp/warp_grid.h"

// Holds the layers and the font for the whole run and starts them, and the subsystems around them,
// afresh. resetShow only forgets the blocks and does not free them, so it belongs before a run or
// after the blocks were given back.
LayerBlock backBlock = 0;
LayerBlock textBlock = 0;
LayerBlock workBlock = 0;
LayerRef backLayer{nullptr, 0};
LayerRef textLayer{nullptr, 0};
LayerRef workLayer{nullptr, 0};
VectorFont font;

void resetShow() {
    backBlock = textBlock = workBlock = 0;
    backLayer = textLayer = workLayer = LayerRef{nullptr, 0};
    font = VectorFont{};
    fontProblem = FontProblem::None;
    resetFrameClock();
    resetLayerState();
    resetPaletteState();
    resetRandom();
    resetWarpGrid();
    resetSceneText();
    resetLetterDrop();
    resetGreetings();
    resetMusicState();
}
