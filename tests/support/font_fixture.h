// SPDX-License-Identifier: GPL-2.0-or-later
// Builds font files byte by byte, so a test shows exactly what it loads.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

struct FixtureStroke {
    uint8_t start, end, control; // packed: low nibble x, high nibble y
};

struct FixtureGlyph {
    uint8_t code;
    uint8_t advance;
    std::vector<FixtureStroke> strokes;
};

inline std::vector<uint8_t> fontHeader(uint8_t glyphCount, uint8_t lineHeight,
                                       uint16_t magic = 0x4B4D, uint16_t version = 1) {
    return {static_cast<uint8_t>(magic),
            static_cast<uint8_t>(magic >> 8),
            static_cast<uint8_t>(version),
            static_cast<uint8_t>(version >> 8),
            glyphCount,
            lineHeight,
            0x5A};
}

inline std::vector<uint8_t> fontFile(uint8_t lineHeight,
                                     std::initializer_list<FixtureGlyph> glyphs) {
    std::vector<uint8_t> bytes = fontHeader(static_cast<uint8_t>(glyphs.size()), lineHeight);
    for (const FixtureGlyph& g : glyphs) {
        bytes.push_back(g.code);
        bytes.push_back(g.advance);
        bytes.push_back(static_cast<uint8_t>(g.strokes.size()));
        for (const FixtureStroke& s : g.strokes) {
            bytes.push_back(s.start);
            bytes.push_back(s.end);
            bytes.push_back(s.control);
        }
    }
    return bytes;
}

// A small font: space, "A" with two strokes, "-" with one.
inline std::vector<uint8_t> smallFont() {
    return fontFile(10, {{' ', 6, {}},
                         {'A', 8, {{0xF0, 0x04, 0x02}, {0xF8, 0x04, 0x06}}},
                         {'-', 7, {{0x80, 0x86, 0x83}}}});
}
