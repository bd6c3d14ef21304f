// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/text_sprite.h"

#include "clock/frame_clock.h"
#include "raster/filters.h"
#include "raster/layer.h"
#include "text/fixed_wrap.h"
#include "text/vector_font.h"

namespace {

// One frame of a morph: glow, compose over the background, wait.
void showTextFrame() {
    decayBlur(textLayer);
    composeLayers(VideoPage, textLayer, backLayer);
    waitFrame();
}

} // namespace

int16_t textGlyphCount(const TextSprite& sprite) {
    // A refused string keeps its length, but only its first slots could hold
    // anything, and those belong to an older text: nothing is laid out.
    if (sprite.length < 0 || sprite.length > MAX_TEXT_GLYPHS) {
        return 0;
    }
    return sprite.length;
}

int16_t setText(const char* string, FixedPoint position, FixedPoint scale, TextSprite& sprite) {
    int16_t length = 0;
    while (length < TEXT_CAPACITY && string[length] != 0) {
        sprite.text[length] = static_cast<uint8_t>(string[length]);
        ++length;
    }
    sprite.text[length] = 0;
    sprite.length = length;
    sprite.glideFrames = 0;
    if (length > MAX_TEXT_GLYPHS) {
        return -1;
    }
    sprite.position = position;
    sprite.scale = scale;
    FixedPoint pen = position;
    for (int16_t k = 0; k < length; ++k) {
        const int16_t advance = setGlyph(sprite.text[k], pen, scale, sprite.glyphs[k]);
        pen.x = wrapAdd(pen.x, wrapMul(scale.x, advance));
    }
    return 0;
}

void glideText(FixedPoint targetPosition, FixedPoint targetScale, uint16_t frames,
               TextSprite& sprite) {
    sprite.glideFrames = frames;
    sprite.targetPosition = targetPosition;
    sprite.targetScale = targetScale;
    FixedPoint pen = targetPosition;
    const int16_t count = textGlyphCount(sprite);
    for (int16_t k = 0; k < count; ++k) {
        glideGlyph(pen, targetScale, sprite.glideFrames, sprite.glyphs[k]);
        pen.x = wrapAdd(pen.x, wrapMul(targetScale.x, sprite.glyphs[k].advance));
    }
}

void morphTextIn(TextSprite& sprite) {
    const int16_t count = textGlyphCount(sprite);
    if (count <= 0) {
        return;
    }
    int16_t k = 0;
    for (;;) {
        if (stepGlyph(sprite.glyphs[k]) == -1) {
            // Glyph k has arrived; the next one starts within the same frame.
            if (quitRequested || k == count - 1) {
                return;
            }
            ++k;
            continue;
        }
        // The letters already in place only get drawn; later ones not yet.
        for (int16_t j = 0; j < k; ++j) {
            stepGlyph(sprite.glyphs[j]);
        }
        showTextFrame();
    }
}

int16_t morphTextOut(TextSprite& sprite) {
    const int16_t count = textGlyphCount(sprite);
    for (;;) {
        // With no glyphs laid out nothing glides: the frame is shown all the
        // same, so a caller's hold lasts as long as it asked.
        int16_t r = -1;
        if (count > 0) {
            r = stepGlyph(sprite.glyphs[0]);
            for (int16_t k = 1; k < count; ++k) {
                stepGlyph(sprite.glyphs[k]);
            }
        }
        showTextFrame();
        if (quitRequested || r == -1) {
            return r;
        }
    }
}

void drawTextBlock(const char* text, FixedPoint position, FixedPoint scale, int16_t repeats) {
    clearLayer(textLayer, 0);
    const uint8_t lineHeight = fontLineHeight(font);
    GlyphSprite sprite{};
    for (; repeats > 0; --repeats) {
        FixedPoint pen = position;
        for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p) {
            if (*p == NEW_LINE_MARK) {
                pen.y = wrapAdd(pen.y, wrapMul(scale.y, lineHeight));
                pen.x = position.x;
            } else if (*p == HALF_LINE_MARK) {
                pen.y = wrapAdd(pen.y, wrapMul(scale.y, lineHeight / 2));
                pen.x = position.x;
            } else {
                const int16_t advance = setGlyph(*p, pen, scale, sprite);
                drawGlyph(sprite);
                pen.x = wrapAdd(wrapAdd(pen.x, wrapMul(scale.x, advance)), BLOCK_LETTER_GAP);
            }
        }
        decayBlur(textLayer);
    }
}

void centreText(const char* string, FixedPoint scale, FixedPoint& result) {
    int16_t width = 0;
    for (int i = 0; i < TEXT_CAPACITY && string[i] != 0; ++i) {
        const uint8_t* glyph = fontGlyph(font, static_cast<uint8_t>(string[i]));
        if (glyph != nullptr) {
            width = static_cast<int16_t>(width + glyph[1]);
        }
    }
    result.x = wrapSub(SCREEN_WIDTH_FIXED, wrapMul(scale.x, width)) / 2;
    result.y = wrapSub(SCREEN_HEIGHT_FIXED, wrapMul(scale.y, fontLineHeight(font))) / 2;
}
