// SPDX-License-Identifier: GPL-2.0-or-later
#include "text/glyph_sprite.h"

#include "raster/layer.h"
#include "text/fixed_wrap.h"
#include "text/vector_font.h"

namespace {

// Truncates towards zero; a count of 0 cannot glide and leaves no step.
Fixed glideStep(Fixed from, Fixed to, uint16_t frames) {
    return wrapSub(to, from) / static_cast<int32_t>(frames);
}

} // namespace

int16_t setGlyph(uint8_t character, FixedPoint position, FixedPoint scale, GlyphSprite& sprite) {
    sprite.character = character;
    sprite.position = position;
    sprite.scale = scale;
    sprite.framesLeft = 0;
    const uint8_t* glyph = fontGlyph(font, character);
    sprite.advance = glyph != nullptr ? glyph[1] : -1;
    return sprite.advance;
}

void glideGlyph(FixedPoint targetPosition, FixedPoint targetScale, uint16_t frames,
                GlyphSprite& sprite) {
    // No caller glides over 0 frames; rather than divide by zero the sprite
    // then simply stays where it is.
    sprite.framesLeft = frames;
    if (frames == 0) {
        return;
    }
    sprite.positionStep.x = glideStep(sprite.position.x, targetPosition.x, frames);
    sprite.positionStep.y = glideStep(sprite.position.y, targetPosition.y, frames);
    sprite.scaleStep.x = glideStep(sprite.scale.x, targetScale.x, frames);
    sprite.scaleStep.y = glideStep(sprite.scale.y, targetScale.y, frames);
}

int16_t stepGlyph(GlyphSprite& sprite) {
    drawGlyph(sprite);
    if (sprite.framesLeft == 0) {
        return -1;
    }
    sprite.position.x = wrapAdd(sprite.position.x, sprite.positionStep.x);
    sprite.position.y = wrapAdd(sprite.position.y, sprite.positionStep.y);
    sprite.scale.x = wrapAdd(sprite.scale.x, sprite.scaleStep.x);
    sprite.scale.y = wrapAdd(sprite.scale.y, sprite.scaleStep.y);
    --sprite.framesLeft;
    return 0;
}

void drawGlyph(const GlyphSprite& sprite) {
    DrawTarget = LayerRef{textLayer.layer, 0};
    // A character the font lacks draws nothing; the target is reset all the same.
    const uint8_t* glyph = fontGlyph(font, sprite.character);
    if (glyph != nullptr) {
        const uint8_t strokeCount = glyph[2];
        const uint8_t* s = glyph + 3;
        auto pixel = [&](uint8_t u, uint8_t v) {
            return FixedPoint{wrapAdd(sprite.position.x, wrapMul(sprite.scale.x, u)),
                              wrapAdd(sprite.position.y, wrapMul(sprite.scale.y, v))};
        };
        for (uint8_t k = 0; k < strokeCount; ++k, s += 6) {
            drawBezierDots(pixel(s[0], s[1]), pixel(s[2], s[3]), pixel(s[4], s[5]), GLYPH_DOT_STEPS,
                           GLYPH_COLOUR);
        }
    }
    DrawTarget = LayerRef{VideoPage.layer, 0};
}
