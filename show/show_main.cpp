// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/show.h"

#include "clock/frame_clock.h"
#include "music/sequencer.h"
#include "scenes/greetings.h"
#include "scenes/letter_drop.h"
#include "scenes/opening.h"
#include "scenes/warp_scroller.h"
#include "show/start_up.h"

const char* const SHOW_TITLE = OPENING_TITLE;
uint8_t scenesBegun = 0;

const uint16_t SHOW_FNUMBER_TABLE[12] = {FNUMBER_TABLE[0], FNUMBER_TABLE[1],  FNUMBER_TABLE[2],
                                         FNUMBER_TABLE[3], FNUMBER_TABLE[4],  FNUMBER_TABLE[5],
                                         FNUMBER_TABLE[6], FNUMBER_TABLE[7],  FNUMBER_TABLE[8],
                                         FNUMBER_TABLE[9], FNUMBER_TABLE[10], FNUMBER_TABLE[11]};
static_assert(SHOW_FNUMBER_FIRST_NOTE == NOTE_OFFSET);

namespace {

// Runs the scenes; every one returns with skipRequested clear, and Esc
// (quitRequested) ends the sequence between scenes.
void playScenes() {
    ++scenesBegun;
    runOpening();
    if (quitRequested) {
        return;
    }
    for (const WarpScene& scene : warpScenes) {
        ++scenesBegun;
        runWarpScroller(scene);
        if (quitRequested) {
            return;
        }
    }
    ++scenesBegun;
    runLetterDrop();
    if (quitRequested) {
        return;
    }
    ++scenesBegun;
    runGreetings(greetingsScene);
}

} // namespace

int showMain() {
    const int started = startUp();
    if (started != EXIT_SHOW_DONE) {
        return started;
    }
    playScenes();
    shutDown();
    return EXIT_SHOW_DONE;
}
