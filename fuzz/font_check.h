// SPDX-License-Identifier: GPL-2.0-or-later
// What the font loader promises for any bytes at all, shared by the fuzzer
// and the tests that replay its findings: it refuses them, leaving the font
// empty, nothing allocated and no file open, or it loads a font whose every
// glyph lies inside its data block with coordinates 0 to 15, and freeing it
// gives every block back.
#pragma once

#include "platform/machine.h"
#include "text/vector_font.h"

#include <cstdint>
#include <string>
#include <vector>

// Loads bytes as "8x8.fnt" on machine (installed, heap and files unused) and
// says what broke the promise, or nothing. loaded tells which way it went.
inline std::string fontLoadBrokenPromise(platform::Machine& machine,
                                         const std::vector<uint8_t>& bytes, bool& loaded) {
    machine.files().provide("8x8.fnt", bytes);
    VectorFont font;
    const int16_t result = loadFont(font, "8x8.fnt");
    machine.files().withdraw("8x8.fnt");
    loaded = result == 0;
    if (machine.files().openCount() != 0) {
        return "the file was left open";
    }
    if (result != 0) {
        if (result != -1) {
            return "refused with " + std::to_string(result) + " instead of -1";
        }
        if (font.data != nullptr || font.glyphIndex != nullptr) {
            return "refused but the font is not empty";
        }
        if (machine.heap().blocksInUse() != 0) {
            return "refused but blocks stay allocated";
        }
        return {};
    }
    for (int c = 0; c < 256; ++c) {
        const uint8_t* glyph = fontGlyph(font, static_cast<uint8_t>(c));
        if (glyph == nullptr) {
            continue;
        }
        const std::size_t offset = static_cast<std::size_t>(glyph - font.data);
        if (offset + 3 > font.dataSize || glyph[0] != c) {
            return "the index entry of code " + std::to_string(c) + " is wrong";
        }
        if (offset + 3 + 6 * std::size_t{glyph[2]} > font.dataSize) {
            return "the glyph of code " + std::to_string(c) + " runs past the data block";
        }
        for (int i = 0; i < 6 * glyph[2]; ++i) {
            if (glyph[3 + i] >= 16) {
                return "the glyph of code " + std::to_string(c) + " has a coordinate over 15";
            }
        }
    }
    if (freeFont(font) != 0 || machine.heap().blocksInUse() != 0) {
        return "freeing the font did not give its blocks back";
    }
    return {};
}
