// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/opening.h"

#include "clock/frame_clock.h"
#include "raster/filters.h"
#include "raster/layer.h"
#include "raster/palette.h"
#include "scenes/scene_text.h"
#include "text/text_sprite.h"
#include "warp/angle_table.h"
#include "warp/rotozoom.h"

const char OPENING_TITLE[15] = "Folded Realm!";

namespace {

constexpr int REVEAL_FRAMES = 65;
constexpr int SETTLE_FRAMES = 101;
constexpr uint16_t WOBBLE_AMPLITUDE = 20;
constexpr uint16_t LETTER_GLIDE_FRAMES = 15;
constexpr int TITLE_HOLD_FRAMES = 20;
constexpr uint8_t SPIN_FADE_STEPS = 180;
constexpr uint8_t WHITE = 63;
constexpr uint16_t SPIN_CENTRE_X = 160;
constexpr uint16_t SPIN_CENTRE_Y = 100;

// Returns false when Esc ended the scene during the phase.
bool reveal() {
    fadeToPalette(64, layerPalette);
    for (int k = 0; k < REVEAL_FRAMES; ++k) {
        wobbleCopy(backLayer, WOBBLE_AMPLITUDE);
        waitFrame();
        stepFade();
        if (quitRequested) {
            return false;
        }
    }
    return true;
}

bool settle() {
    // The fade may have stopped a level short; start the settle exact.
    setPalette(layerPalette);
    uploadPalette();
    for (int k = 0; k < SETTLE_FRAMES; ++k) {
        wobbleCopy(backLayer, static_cast<uint16_t>(WOBBLE_AMPLITUDE - k / 5));
        waitFrame();
        if (quitRequested) {
            return false;
        }
    }
    return true;
}

bool flyInTitle() {
    clearLayer(textLayer, 0);
    FixedPoint startPosition{};
    FixedPoint targetPosition{};
    centreText(OPENING_TITLE, TITLE_START_SCALE, startPosition);
    centreText(OPENING_TITLE, TITLE_TARGET_SCALE, targetPosition);
    setText(OPENING_TITLE, startPosition, TITLE_START_SCALE, sceneText);
    glideText(targetPosition, TITLE_TARGET_SCALE, LETTER_GLIDE_FRAMES, sceneText);
    morphTextIn(sceneText);
    for (int k = 0; k < TITLE_HOLD_FRAMES; ++k) {
        morphTextOut(sceneText);
        if (quitRequested) {
            return false;
        }
    }
    return true;
}

// Two pictures per frame, the first of each pair not waited for.
bool spin() {
    composeLayers(backLayer, textLayer, backLayer);
    fadeToColour(SPIN_FADE_STEPS, WHITE, WHITE, WHITE);
    int16_t a = 0;
    for (;;) {
        const int32_t s = 360 - a;
        const Fixed stepA = s * angleTable[a].cosine / 360;
        const Fixed stepB = s * angleTable[a].sine / 360;
        rotozoom(backLayer, VideoPage, stepA, stepB, SPIN_CENTRE_X, SPIN_CENTRE_Y);
        if (a & 2) {
            waitFrame();
        }
        stepFade();
        a += 2;
        if (quitRequested) {
            return false;
        }
        if (a == 360 || skipRequested) {
            break;
        }
    }
    return true;
}

} // namespace

void runOpening() {
    if (!reveal() || !settle() || !flyInTitle() || !spin()) {
        return;
    }
    skipRequested = 0;
    // The fade leaves channels a level short of white, and a cut spin
    // leaves them anywhere: the next scene starts from exact white.
    setPaletteAll(WHITE, WHITE, WHITE);
    uploadPalette();
}
