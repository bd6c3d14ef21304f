// SPDX-License-Identifier: GPL-2.0-or-later
// The vector font: "8x8.fnt" read once, strokes unpacked to one byte per
// coordinate, and an index from character code to glyph.
#pragma once

#include <cstdint>

// The index holds, per character code, the offset of its glyph inside data;
// 0 (the header's place, never a glyph) means no glyph.
using GlyphRef = uint32_t;

struct VectorFont {
    uint8_t* data = nullptr;
    GlyphRef* glyphIndex = nullptr;
    uint16_t dataSize = 0;
};

// Why the last loadFont failed, for the one line start-up prints.
enum class FontProblem : uint8_t { None, NotFound, Damaged };
extern FontProblem fontProblem;

// The show's font, loaded once by its start-up; every glyph is drawn from it.
extern VectorFont font;

constexpr uint16_t FONT_MAGIC = 0x4B4D; // "MK"
constexpr uint16_t FONT_VERSION = 1;
constexpr uint8_t FONT_HEADER_BYTES = 7;
constexpr uint16_t FONT_INDEX_BYTES = 256 * sizeof(GlyphRef);
// Twice this plus the index must stay below 65,536.
constexpr uint32_t FONT_MAX_FILE_BYTES = 32255;

// 0 after a completed load, -1 otherwise (the font then stays empty).
int16_t loadFont(VectorFont& font, const char* fileName);
// Releases both blocks; -1 and nothing done when the font is empty.
int16_t freeFont(VectorFont& font);

// Empties the show's font and forgets the last problem, as at program start.
void resetFontState();

// The glyph of a character code: code, advance, strokeCount, then 6 bytes per
// stroke (start x, y, end x, y, control x, y); nullptr when there is none.
inline const uint8_t* fontGlyph(const VectorFont& font, uint8_t code) {
    if (font.glyphIndex == nullptr || font.glyphIndex[code] == 0) {
        return nullptr;
    }
    return font.data + font.glyphIndex[code];
}

inline uint8_t fontLineHeight(const VectorFont& font) {
    return font.data[5];
}
