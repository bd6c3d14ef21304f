// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/greetings.h"

#include "clock/frame_clock.h"
#include "raster/filters.h"
#include "raster/layer.h"
#include "raster/palette.h"
#include "scenes/scene_text.h"
#include "scenes/starfield.h"
#include "scenes/texture_offset.h"
#include "text/glyph_sprite.h"
#include "text/text_sprite.h"
#include "warp/tunnel_map.h"
#include "warp/warp_grid.h"

uint16_t textViewOffset = 0;

namespace {

enum class GreetState : uint8_t { Start, Clear, Next, Show, FadeOut };

constexpr uint8_t FADE_FRAMES = 32;
constexpr int16_t FIRST_CLEAR_FRAMES = 32;

GreetState state = GreetState::Start;
int16_t wait = 0;
const char* p = nullptr;
// The line on the screen, as taken from the text.
char line[GREETINGS_LINE_BYTES + 1] = {};
// Glyph slots redrawn per shown frame: 0 for an empty line, or for one
// that the text sprite refused.
int16_t lineGlyphs = 0;

bool isMark(char c) {
    return c == '^' || c == '~' || c == '\0';
}

void beginFadeOut() {
    fadeToColour(FADE_FRAMES, 0, 0, 0);
    wait = FADE_FRAMES;
    state = GreetState::FadeOut;
}

void takeSegment(const GreetingsScene& scene) {
    int length = 0;
    while (!isMark(*p)) {
        if (length < GREETINGS_LINE_BYTES) {
            line[length++] = *p;
        }
        ++p;
    }
    line[length] = '\0';

    FixedPoint target{};
    centreText(line, GREETINGS_LINE_SCALE, target);
    target.y = GREETINGS_LINE_Y;
    FixedPoint start{};
    centreText(line, scene.startScale, start);
    int16_t accepted = 0;
    if (scene.flightFrames > 0) {
        accepted = setText(line, start, scene.startScale, sceneText);
        if (accepted == 0) {
            glideText(target, GREETINGS_LINE_SCALE, scene.flightFrames, sceneText);
        }
    } else {
        accepted = setText(line, target, GREETINGS_LINE_SCALE, sceneText);
    }
    // A line too long for the sprite shows nothing rather than stale slots.
    lineGlyphs = accepted == 0 ? static_cast<int16_t>(length) : 0;
}

// One step of the state machine; false when the scene ends before drawing.
bool stepState(const GreetingsScene& scene) {
    switch (state) {
    case GreetState::Start:
        wait = FIRST_CLEAR_FRAMES;
        state = GreetState::Clear;
        return true;
    case GreetState::Clear:
        decayBlur(textLayer);
        if (wait > 0) {
            --wait;
        } else {
            line[0] = '\0';
            lineGlyphs = 0;
            state = GreetState::Next;
        }
        return true;
    case GreetState::Next:
        if (*p == '\0') {
            beginFadeOut();
        } else if (*p == '~') {
            ++p;
            wait = scene.holdFrames;
            state = GreetState::Show;
        } else if (*p == '^') {
            decayBlur(textLayer);
            ++p;
            wait = scene.breakFrames;
            state = GreetState::Clear;
        } else {
            takeSegment(scene);
            wait = scene.lineFrames;
            state = GreetState::Show;
        }
        return true;
    case GreetState::Show:
        if (wait > 0) {
            for (int16_t k = 0; k < lineGlyphs; ++k) {
                stepGlyph(sceneText.glyphs[k]);
            }
            decayBlur(textLayer);
            --wait;
        } else {
            state = GreetState::Next;
        }
        return true;
    case GreetState::FadeOut:
        if (wait > 0) {
            decayBlur(textLayer);
            --wait;
            return true;
        }
        return false;
    }
    return true;
}

} // namespace

void resetGreetings() {
    state = GreetState::Start;
    wait = 0;
    p = nullptr;
    line[0] = '\0';
    lineGlyphs = 0;
    textViewOffset = 0;
}

void runGreetings(const GreetingsScene& scene) {
    DrawTarget = workLayer;
    textureOffset = 0;
    textViewOffset = 0;
    // textLayer keeps its copy of the stars; the first frames decay it away.
    drawStarfield();
    buildTunnelMap(true, scene.tunnelScale);
    fadeToPalette(FADE_FRAMES, layerPalette);
    p = scene.text;
    line[0] = '\0';
    lineGlyphs = 0;
    state = GreetState::Start;
    while (stepState(scene)) {
        DrawTarget = VideoPage;
        composeLayers(workLayer, LayerRef{textLayer.layer, textViewOffset}, backLayer);
        drawWarpGrid(LayerRef{workLayer.layer, textureOffset}, GRID_ROWS, GRID_COLUMNS, warpGrid);
        waitFrame();
        // The text view and the texture move one byte apart per frame, so
        // each line drifts slowly through the warped picture.
        textureOffset = static_cast<uint16_t>(textureOffset + scene.textureStep);
        textViewOffset = static_cast<uint16_t>(textViewOffset - scene.textViewStep);
        stepFade();
        if (skipRequested && state != GreetState::FadeOut) {
            beginFadeOut();
            skipRequested = 0;
        }
        if (quitRequested) {
            break;
        }
    }
    skipRequested = 0;
}
