// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/show.h"

#include "clock/frame_clock.h"
#include "scenes/greetings.h"
#include "scenes/letter_drop.h"
#include "scenes/opening.h"
#include "scenes/warp_scroller.h"
#include "show/start_up.h"

const char* const SHOW_TITLE = OPENING_TITLE;

namespace {

// Runs the scenes; every one returns with skipRequested clear, and Esc
// (quitRequested) ends the sequence between scenes.
void playScenes() {
    runOpening();
    if (quitRequested) {
        return;
    }
    for (const WarpScene& scene : warpScenes) {
        runWarpScroller(scene);
        if (quitRequested) {
            return;
        }
    }
    runLetterDrop();
    if (quitRequested) {
        return;
    }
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
