// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/letter_drop.h"

#include "clock/frame_clock.h"
#include "raster/filters.h"
#include "raster/layer.h"
#include "raster/palette.h"
#include "scenes/starfield.h"
#include "scenes/texture_offset.h"
#include "text/text_sprite.h"
#include "warp/tunnel_map.h"
#include "warp/warp_grid.h"

// Runs the tunnel scene as a small state machine: fade in, then Next and Fly in turn for each
// symbol, then fade out. In Fly, stepState draws the current symbol; the loop then blurs
// textLayer, warps backLayer into workLayer and composes both on VideoPage. One counter, wait,
// times the fades and the flight and also sets the symbol's size.
const char letterCodes[12] = {'\x0B', '\x02', '\x10', '\x1E', '\x11', '\x1F',
                              '\xB3', '\xB4', '\x0C', '\x03', '\x01', '\0'};
GlyphSprite letterSprite{};

namespace {

enum class DropState : uint8_t { FadeIn, Next, Fly, FadeOut };

constexpr uint8_t FADE_FRAMES = 32;
constexpr int16_t FLIGHT_FRAMES = 40;
constexpr Fixed SCREEN_CENTRE_X = 160 << 16;
constexpr Fixed SCREEN_CENTRE_Y = 100 << 16;

DropState state = DropState::FadeIn;
int16_t wait = 0;
const char* code = letterCodes;

void beginFadeOut() {
    fadeToColour(FADE_FRAMES, 0, 0, 0);
    wait = FADE_FRAMES;
    state = DropState::FadeOut;
}

void drawFallingSymbol() {
    const Fixed s = letterScale(wait);
    letterSprite.scale = FixedPoint{s, s};
    const char single[2] = {static_cast<char>(letterSprite.character), '\0'};
    centreText(single, letterSprite.scale, letterSprite.position);
    drawGlyph(letterSprite);
}

// One step of the state machine; false when the scene ends before drawing.
bool stepState() {
    switch (state) {
    case DropState::FadeIn:
        if (wait > 0) {
            --wait;
        } else {
            state = DropState::Next;
        }
        return true;
    case DropState::FadeOut:
        if (wait > 0) {
            --wait;
            return true;
        }
        return false;
    case DropState::Next:
        if (*code == '\0') {
            beginFadeOut();
        } else {
            // Position and scale are set anew before every drawing.
            setGlyph(static_cast<uint8_t>(*code), FixedPoint{SCREEN_CENTRE_X, SCREEN_CENTRE_Y},
                     FixedPoint{0, 0}, letterSprite);
            // 40 drawn frames, one with wait at 0 and one in Next make 42 frames per symbol.
            wait = FLIGHT_FRAMES;
            state = DropState::Fly;
        }
        return true;
    case DropState::Fly:
        if (wait > 0) {
            // Drawn before the decrement, so letterScale sees 40 down to 1.
            drawFallingSymbol();
            --wait;
        } else {
            ++code;
            state = DropState::Next;
        }
        return true;
    }
    return true;
}

} // namespace

// With wait 40 the scale is 250 / 10 = 25, with 20 it is 250 / 30 = 8.33, with 1 it is 250 / 49 =
// 5.1. A wait of 50 would divide by zero, so FLIGHT_FRAMES must stay below that.
Fixed letterScale(int16_t wait) {
    // 25.0 * 10 / (50 - wait), truncated; exact in integers for these waits.
    return (LETTER_START_SCALE * 10) / (50 - wait);
}

void resetLetterDrop() {
    letterSprite = GlyphSprite{};
    state = DropState::FadeIn;
    wait = 0;
    code = letterCodes;
}

void runLetterDrop() {
    DrawTarget = workLayer;
    textureOffset = 0;
    // textLayer keeps its copy of the stars; the decay wipes it during the fade-in.
    drawStarfield();
    buildTunnelMap(false, 1.0);
    fadeToPalette(FADE_FRAMES, layerPalette);
    code = letterCodes;
    wait = FADE_FRAMES;
    state = DropState::FadeIn;
    while (stepState()) {
        // drawStarfield leaves DrawTarget at VideoPage, but the warp must land in workLayer, where
        // composeLayers reads it.
        DrawTarget = workLayer;
        decayBlur(textLayer);
        drawWarpGrid(LayerRef{backLayer.layer, textureOffset}, GRID_ROWS, GRID_COLUMNS, warpGrid);
        composeLayers(VideoPage, textLayer, workLayer);
        waitFrame();
        textureOffset = static_cast<uint16_t>(textureOffset + TUNNEL_STEP);
        stepFade();
        if (skipRequested && state != DropState::FadeOut) {
            beginFadeOut();
            skipRequested = 0;
        }
        if (quitRequested) {
            break;
        }
    }
    // Drops a key pressed during the fade-out, which would otherwise cut a later scene short.
    skipRequested = 0;
}
