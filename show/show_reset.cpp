// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/show.h"

#include "clock/frame_clock.h"
#include "music/music.h"
#include "raster/layer.h"
#include "raster/palette.h"
#include "raster/random.h"
#include "scenes/greetings.h"
#include "scenes/letter_drop.h"
#include "scenes/scene_text.h"
#include "show/start_up.h"
#include "show/timer.h"
#include "text/vector_font.h"
#include "warp/warp_grid.h"

// Puts the show's state back by calling one reset per subsystem. It holds no state itself, so a
// subsystem that gains some needs its reset called here, or a second run starts with leftovers.
void resetShow() {
    resetStartUp();
    resetFontState();
    resetFrameClock();
    resetTimer();
    resetLayerState();
    resetPaletteState();
    resetRandom();
    resetWarpGrid();
    resetSceneText();
    resetLetterDrop();
    resetGreetings();
    forgetMusicState();
}
