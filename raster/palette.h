// SPDX-License-Identifier: GPL-2.0-or-later
// The palette engine: the current palette in 8.8 fixed point, fades carried
// out one frame at a time, and the DAC uploads; plus the palette that shows
// composed pixels with their high nibble as red and their low nibble as blue.
#pragma once

#include <cstdint>

// One DAC entry as 6-bit levels.
struct RgbEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

using RgbPalette = RgbEntry[256];

// Levels in 8.8 fixed point: the upper byte is what the DAC gets, the lower
// byte a fraction only fades accumulate.
struct PaletteLevel {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};

// What each channel gains per fade frame.
struct PaletteStep {
    int16_t red;
    int16_t green;
    int16_t blue;
};

extern RgbPalette layerPalette;
extern PaletteLevel currentPalette[256];
extern PaletteStep fadeSteps[256];
// Fade frames still to run; 0 when no fade runs.
extern uint8_t fadeFramesLeft;

// red = (i div 16) * 63 div 15, blue = (i mod 16) * 63 div 15, green 0.
void buildLayerPalette();
// One DAC entry: index, then red, green and blue, with interrupts off so the
// timer cannot fall between them.
void setDacEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// All 256 entries of currentPalette to the DAC, each its own setDacEntry.
void uploadPalette();
// Every entry of currentPalette to one colour; nothing is sent.
void setPaletteAll(uint8_t red, uint8_t green, uint8_t blue);
// currentPalette from a table; nothing is sent.
void setPalette(const RgbPalette& table);
// Starts a fade of every entry to one colour over frames (its low byte
// only); nothing is sent.
void fadeToColour(uint16_t frames, uint8_t red, uint8_t green, uint8_t blue);
// Starts a fade to a table over frames (its low byte only); nothing is sent.
void fadeToPalette(uint16_t frames, const RgbPalette& table);
// One frame of a running fade, then an upload; nothing when none runs.
void stepFade();

// Everything back to its state at program start.
void resetPaletteState();
