// SPDX-License-Identifier: GPL-2.0-or-later
// The font's readable source: parsing it and packing it into the binary
// "8x8.fnt" layout the show loads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SourcePoint {
    int x;
    int y;
};

// One quadratic stroke, in the file's order: start, end, control.
struct SourceStroke {
    SourcePoint start;
    SourcePoint end;
    SourcePoint control;
};

struct SourceGlyph {
    int code = -1;
    int advance = -1;
    std::vector<SourceStroke> strokes;
    int line = 0; // where the block starts, for messages
};

struct FontSource {
    int lineHeight = -1;
    int reserved = 0;
    std::vector<SourceGlyph> glyphs;
};

// Parses the text; on failure returns false and says where and why in error.
bool parseFontSource(const std::string& text, FontSource& font, std::string& error);
// The file bytes: header, then each glyph record with its packed strokes.
std::vector<uint8_t> packFont(const FontSource& font);

// The loader's limit with the show's 32,000-byte heap: twice the file plus
// the 1,024-byte index must stay below the heap.
constexpr std::size_t FONT_FILE_LIMIT = 15487;
