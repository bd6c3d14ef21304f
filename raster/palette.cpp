// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/palette.h"

#include "platform/pc.h"

#include <algorithm>
#include <iterator>

// Keeps 256 palette entries as 8.8 levels, fades them in software and sends their upper bytes to
// the VGA DAC. fadeToColour and fadeToPalette only turn the distance to the target into steps and
// a frame count; each stepFade then adds the steps to currentPalette and uploads it. setPalette
// and setPaletteAll change the levels alone, so the screen follows at the next uploadPalette.
RgbPalette layerPalette;
PaletteLevel currentPalette[256];
PaletteStep fadeSteps[256];
uint8_t fadeFramesLeft = 0;

namespace {

constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;

// The step that carries current to target level in frames steps, truncated
// toward zero.
inline int16_t fadeStep(uint8_t target, uint16_t current, uint8_t frames) {
    // Levels up to 63 keep the difference within -16128 to 16128, which fits int16_t. From 0 to 63
    // in 180 frames the step is 16128 / 180 = 89, and 180 steps reach 16020, which shows as level
    // 62.
    const auto difference = static_cast<int16_t>(static_cast<uint16_t>(target * 256 - current));
    return static_cast<int16_t>(difference / frames);
}

// A fade of 0 frames is never asked for; it runs as a fade of one frame,
// which lands exactly on the target at the next stepFade.
inline uint8_t fadeFrames(uint16_t frames) {
    // Only the low byte counts: 300 frames run as 44, and 256 as 1.
    const auto low = static_cast<uint8_t>(frames);
    return low == 0 ? 1 : low;
}

} // namespace

void resetPaletteState() {
    std::fill(std::begin(layerPalette), std::end(layerPalette), RgbEntry{0, 0, 0});
    std::fill(std::begin(currentPalette), std::end(currentPalette), PaletteLevel{0, 0, 0});
    std::fill(std::begin(fadeSteps), std::end(fadeSteps), PaletteStep{0, 0, 0});
    fadeFramesLeft = 0;
}

void buildLayerPalette() {
    std::fill(std::begin(layerPalette), std::end(layerPalette), RgbEntry{0, 0, 0});
    for (int i = 0; i < 256; ++i) {
        // Entry 0xF7 gets red 15 * 63 / 15 = 63 and blue 7 * 63 / 15 = 29; green stays 0 from the
        // fill.
        layerPalette[i].red = static_cast<uint8_t>((i / 16) * 63 / 15);
        layerPalette[i].blue = static_cast<uint8_t>((i % 16) * 63 / 15);
    }
}

void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    disableInterrupts();
    outPort(DAC_WRITE_INDEX, index);
    outPort(DAC_DATA, red);
    outPort(DAC_DATA, green);
    outPort(DAC_DATA, blue);
    enableInterrupts();
}

void uploadPalette() {
    for (int i = 0; i < 256; ++i) {
        const PaletteLevel& level = currentPalette[i];
        setDacEntry(static_cast<uint8_t>(i), static_cast<uint8_t>(level.red >> 8),
                    static_cast<uint8_t>(level.green >> 8), static_cast<uint8_t>(level.blue >> 8));
    }
}

void setPaletteAll(uint8_t red, uint8_t green, uint8_t blue) {
    const PaletteLevel level{static_cast<uint16_t>(red << 8), static_cast<uint16_t>(green << 8),
                             static_cast<uint16_t>(blue << 8)};
    // fadeFramesLeft stays as it is, so a running fade goes on adding its old steps to the new
    // levels.
    std::fill(std::begin(currentPalette), std::end(currentPalette), level);
}

void setPalette(const RgbPalette& table) {
    for (int i = 0; i < 256; ++i) {
        currentPalette[i] = PaletteLevel{static_cast<uint16_t>(table[i].red << 8),
                                         static_cast<uint16_t>(table[i].green << 8),
                                         static_cast<uint16_t>(table[i].blue << 8)};
    }
}

void fadeToColour(uint16_t frames, uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t n = fadeFrames(frames);
    for (int i = 0; i < 256; ++i) {
        // Starts from the present level, fraction included, so a new fade can replace one still
        // running.
        const PaletteLevel& c = currentPalette[i];
        fadeSteps[i] = PaletteStep{fadeStep(red, c.red, n), fadeStep(green, c.green, n),
                                   fadeStep(blue, c.blue, n)};
    }
    fadeFramesLeft = n;
}

void fadeToPalette(uint16_t frames, const RgbPalette& table) {
    const uint8_t n = fadeFrames(frames);
    for (int i = 0; i < 256; ++i) {
        const PaletteLevel& c = currentPalette[i];
        fadeSteps[i] =
            PaletteStep{fadeStep(table[i].red, c.red, n), fadeStep(table[i].green, c.green, n),
                        fadeStep(table[i].blue, c.blue, n)};
    }
    fadeFramesLeft = n;
}

void stepFade() {
    if (fadeFramesLeft == 0) {
        return;
    }
    --fadeFramesLeft;
    for (int i = 0; i < 256; ++i) {
        PaletteLevel& c = currentPalette[i];
        const PaletteStep& s = fadeSteps[i];
        // Steps are truncated toward zero, so an undisturbed fade does not pass its target or wrap
        // below 0.
        c.red = static_cast<uint16_t>(c.red + s.red);
        c.green = static_cast<uint16_t>(c.green + s.green);
        c.blue = static_cast<uint16_t>(c.blue + s.blue);
    }
    uploadPalette();
}
