// SPDX-License-Identifier: GPL-2.0-or-later
// A small program in the show's place for the live host's window tests and
// the live benchmark. It starts up the way the show does (mode 13h, a
// palette, the music reset and its instruments loaded, the show's timer,
// IRQ1 masked: the steps of every stand-in, stand_in_steps.h) and so plays
// the tune, but draws a known picture with a moving band, frame after frame
// until Esc, or for LIVE_STAND_IN_FRAMES frames; at the end it tells how many
// key events (bytes from the keyboard controller) it took. Takes the show's
// options.
//
// The picture: rows 0-99 colour 1 (DAC 63,0,0), rows 100-199 colour 2
// (DAC 32,63,0), and a band of colour 3 (0,0,63) over rows 150-169 that moves
// right by 4 pixels a frame.
#include "clock/frame_clock.h"
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "host/live/live_host.h"
#include "music/music.h"
#include "platform/pc.h"
#include "raster/layer.h"
#include "tests/support/stand_in_steps.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace host;

namespace {

using namespace stand_in;

void dacEntry(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    disableInterrupts();
    outPort(0x3C8, index);
    outPort(0x3C9, r);
    outPort(0x3C9, g);
    outPort(0x3C9, b);
    enableInterrupts();
}

void drawFrame(uint8_t* screen, uint32_t frame) {
    std::memset(screen, 1, 320 * 100);
    std::memset(screen + 320 * 100, 2, 320 * 100);
    const uint32_t bandX = (frame * 4) % 320;
    for (int y = 150; y < 170; ++y) {
        for (uint32_t x = bandX; x < bandX + 40 && x < 320; ++x) {
            screen[y * 320 + x] = 3;
        }
    }
}

int standIn() {
    const char* limitText = std::getenv("LIVE_STAND_IN_FRAMES");
    const uint32_t limit =
        limitText ? static_cast<uint32_t>(std::strtoul(limitText, nullptr, 10)) : 0;

    setGraphicsMode();
    dacEntry(1, 63, 0, 0);
    dacEntry(2, 32, 63, 0);
    dacEntry(3, 0, 0, 63);
    musicReset();
    loadInstruments();
    startTimer();

    uint32_t keyEvents = 0;
    for (uint32_t frame = 0; !quitRequested && (limit == 0 || frame < limit); ++frame) {
        drawFrame(displayMemory(), frame);
        waitFrame();
        keyEvents += skipRequested;
        skipRequested = 0;
    }

    stopTimer();
    musicReset();
    setTextMode();
    std::printf("stand-in: %u key events\n", keyEvents);
    // Told at once: with --loop the run after this one is under way.
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    app::Options options;
    std::string error;
    if (!app::parseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "live_stand_in: %s\n", error.c_str());
        return app::EXIT_USAGE;
    }
    return live::runLive(options, standIn);
}
