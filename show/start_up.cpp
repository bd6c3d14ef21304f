// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/start_up.h"

#include "clock/frame_clock.h"
#include "music/music.h"
#include "platform/pc.h"
#include "raster/palette.h"
#include "scenes/starfield.h"
#include "show/show.h"
#include "show/timer.h"
#include "text/vector_font.h"
#include "warp/angle_table.h"

// Brings the machine from text mode to a running show and back. What can fail, the font and the
// memory, comes first, while the screen can still show a line of text; after that the steps run
// through without a check. shutDown expects a startUp that succeeded.
LayerBlock backBlock = 0;
LayerBlock textBlock = 0;
LayerBlock workBlock = 0;

namespace {
constexpr uint16_t PIC_MASK_PORT = 0x21;
constexpr uint8_t KEYBOARD_IRQ_BIT = 0x02;
} // namespace

void resetStartUp() {
    backBlock = textBlock = workBlock = 0;
}

int startUp() {
    resetTicks();

    font = VectorFont{};
    if (loadFont(font, FONT_FILE_NAME) != 0) {
        dosWriteLine(fontProblem == FontProblem::Damaged ? "Font file damaged"
                                                         : "Font file not found");
        return EXIT_NO_FONT;
    }

    // All three requests are made whatever the first ones gave.
    uint16_t failed = allocateLayer(LAYER_PARAGRAPHS, backBlock);
    failed |= allocateLayer(LAYER_PARAGRAPHS, textBlock);
    failed |= allocateLayer(LAYER_PARAGRAPHS, workBlock);
    if (failed != 0) {
        // Nothing is released: ending the process gives everything back.
        dosWriteLine("Bad luck! Not enough memory.");
        return EXIT_NO_MEMORY;
    }

    setGraphicsMode();
    buildAngleTable();
    backLayer = layerAddress(backBlock);
    textLayer = layerAddress(textBlock);
    workLayer = layerAddress(workBlock);
    quitRequested = 0;
    skipRequested = 0;
    buildLayerPalette();
    drawStarfield();
    // Black until the opening fades in.
    setPaletteAll(0, 0, 0);
    uploadPalette();

    // The music is made ready before the timer starts, since the handler calls musicTick from its
    // first tick on.
    musicReset();
    loadInstruments();
    installTimer();
    // With IRQ1 masked the BIOS handler does not run and take the scan codes that waitFrame polls
    // for.
    outPort(PIC_MASK_PORT, inPort(PIC_MASK_PORT) | KEYBOARD_IRQ_BIT);
    return EXIT_SHOW_DONE;
}

void shutDown() {
    outPort(PIC_MASK_PORT, inPort(PIC_MASK_PORT) & ~KEYBOARD_IRQ_BIT & 0xFF);
    // The timer goes first, so that no musicTick can break into the reset of the music.
    removeTimer();
    musicReset();
    freeLayer(backBlock);
    freeLayer(textBlock);
    freeLayer(workBlock);
    freeFont(font);
    setTextMode();
}
