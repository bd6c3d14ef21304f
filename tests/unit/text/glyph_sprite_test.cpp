// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/fixed_points.h"
#include "tests/support/font_fixture.h"
#include "tests/support/text_fixture.h"
#include "text/glyph_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// "A": a point at unit (0, 0); "P": a point at unit (2, 1); a space.
std::vector<uint8_t> pointFont() {
    // In a stroke byte the low four bits are x and the high four are y, so 0x12 is the point (2,
    // 1). A stroke holds three points; repeating one collapses the curve to a single dot, which
    // makes a glyph's place easy to find.
    return fontFile(10,
                    {{'A', 9, {{0x00, 0x00, 0x00}}}, {'P', 3, {{0x12, 0x12, 0x12}}}, {' ', 4, {}}});
}

class GlyphSpriteTest : public TextTest {
  protected:
    void SetUp() override {
        TextTest::SetUp();
        useFont(pointFont());
    }

    // The x of the one dot drawn, found by its pixel on row y.
    int dotX(int y) const {
        // A dot covers two neighbouring pixels on its own row and one on the row above. Looking
        // for the pair from the left gives the x of the left pixel.
        for (int x = 0; x < 320; ++x) {
            if (at(x, y) == GLYPH_COLOUR && at(x + 1, y) == GLYPH_COLOUR) {
                return x;
            }
        }
        // No expected position is negative, so a missing dot fails the caller's comparison.
        return -1;
    }
};

} // namespace

TEST_F(GlyphSpriteTest, SetGlyphTakesTheAdvanceOrMinusOneAndStandsStill) {
    GlyphSprite s{};
    // Values left from earlier use: framesLeft must be cleared by setGlyph, while the step must
    // survive it.
    s.framesLeft = 7;
    s.positionStep = FixedPoint{123, 456};
    EXPECT_EQ(setGlyph('A', fx(1, 2), fx(3, 4), s), 9);
    EXPECT_EQ(s.advance, 9);
    EXPECT_EQ(s.framesLeft, 0);
    EXPECT_EQ(s.character, 'A');
    EXPECT_EQ(s.position.x, toFixed(1));
    EXPECT_EQ(s.scale.y, toFixed(4));
    EXPECT_EQ(s.positionStep.x, 123); // steps are kept
    // The space is in the font without strokes and returns its advance. 'Z' is not in the font,
    // and its -1 is stored as the advance as well as returned.
    EXPECT_EQ(setGlyph(' ', fx(0, 0), fx(1, 1), s), 4);
    EXPECT_EQ(setGlyph('Z', fx(0, 0), fx(1, 1), s), -1);
    EXPECT_EQ(s.advance, -1);
}

TEST_F(GlyphSpriteTest, GlideStepsAreTruncatedQuotientsAndNeverSnap) {
    struct Case {
        Fixed from, to;
        uint16_t frames;
        Fixed step, end;
    };
    // First row: 6,553,600 / 15 is 436,906, and fifteen such steps add up to 6,553,590. The end
    // column records where the sum lands, so a final jump to the target would fail here.
    const Case cases[] = {
        {0, toFixed(100), 15, 436906, toFixed(100) - 10}, // 6.666656 px, 10/65,536 short
        {0, -7, 2, -3, -6},                               // truncated towards zero
        {toFixed(50), toFixed(50), 4, 0, toFixed(50)},
        {toFixed(-20), toFixed(10), 3, toFixed(10), toFixed(10)},
    };
    for (const Case& c : cases) {
        GlyphSprite s{};
        setGlyph('A', FixedPoint{c.from, c.from}, FixedPoint{c.from, c.from}, s);
        glideGlyph(FixedPoint{c.to, c.to}, FixedPoint{c.to, c.to}, c.frames, s);
        EXPECT_EQ(s.framesLeft, c.frames);
        EXPECT_EQ(s.positionStep.x, c.step);
        EXPECT_EQ(s.scaleStep.y, c.step);
        // Each call that still has a frame to go returns 0. The call after them returns -1 and
        // must add no further step, which the end values below confirm.
        for (int i = 0; i < c.frames; ++i) {
            EXPECT_EQ(stepGlyph(s), 0);
        }
        EXPECT_EQ(stepGlyph(s), -1);
        EXPECT_EQ(s.position.x, c.end);
        EXPECT_EQ(s.position.y, c.end);
        EXPECT_EQ(s.scale.x, c.end);
    }
}

TEST_F(GlyphSpriteTest, AGlideOverNoFramesLeavesTheSpriteStill) {
    GlyphSprite s{};
    setGlyph('A', fx(10, 50), fx(1, 1), s);
    // With no frames there is no step to divide out: the sprite stays at x = 10 and does not jump
    // to 90.
    glideGlyph(fx(90, 50), fx(2, 2), 0, s);
    EXPECT_EQ(s.framesLeft, 0);
    EXPECT_EQ(stepGlyph(s), -1);
    EXPECT_EQ(s.position.x, toFixed(10));
}

TEST_F(GlyphSpriteTest, EachStepDrawsTheStateBeforeItThenTheEndForEver) {
    GlyphSprite s{};
    setGlyph('A', fx(10, 50), fx(1, 1), s);
    glideGlyph(fx(40, 50), fx(1, 1), 3, s);
    const int expectedResult[] = {0, 0, 0, -1, -1, -1};
    // A step is (40 - 10) / 3 = 10 pixels. The sprite is drawn before it moves, so the first call
    // shows 10 and the target first appears on the fourth call.
    const int expectedX[] = {10, 20, 30, 40, 40, 40};
    for (int call = 0; call < 6; ++call) {
        // Without clearing, dotX would keep finding the leftmost dot, the one at 10 from the first
        // call.
        std::fill(text.begin(), text.end(), 0);
        EXPECT_EQ(stepGlyph(s), expectedResult[call]) << "call " << call;
        EXPECT_EQ(dotX(50), expectedX[call]) << "call " << call;
    }
}

TEST_F(GlyphSpriteTest, StepOnAStillSpriteDrawsAndChangesNothing) {
    GlyphSprite s{};
    setGlyph('A', fx(10, 50), fx(2, 2), s);
    // A step left over while framesLeft is 0 must not be applied.
    s.positionStep = FixedPoint{toFixed(5), 0};
    const GlyphSprite before = s;
    EXPECT_EQ(stepGlyph(s), -1);
    EXPECT_EQ(dotX(50), 10);
    EXPECT_EQ(s.position.x, before.position.x);
    EXPECT_EQ(s.scale.x, before.scale.x);
    EXPECT_EQ(s.positionStep.x, before.positionStep.x);
    EXPECT_EQ(s.framesLeft, 0);
}

TEST_F(GlyphSpriteTest, DrawGlyphPlacesUnitsByScaleIntoTextLayerAndResetsTheTarget) {
    std::vector<uint8_t> other(LAYER_BYTES, 0);
    // The target starts on a foreign layer with an odd start, so the test sees both that drawing
    // goes to the text layer and that the target ends on VideoPage at 0.
    DrawTarget = LayerRef{other.data(), 1234};
    GlyphSprite s{};
    // Unit (2, 1) at scale (2.5, 3.0) from (100.5, 20.25): pixel (105.5, 23.25).
    setGlyph('P', fx(100.5, 20.25), fx(2.5, 3.0), s);
    drawGlyph(s);
    EXPECT_EQ(at(105, 23), GLYPH_COLOUR);
    EXPECT_EQ(at(106, 23), GLYPH_COLOUR);
    EXPECT_EQ(at(105, 22), GLYPH_COLOUR);
    EXPECT_EQ(inkCount(), 3);
    EXPECT_EQ(std::count(other.begin(), other.end(), 0), static_cast<long>(LAYER_BYTES));
    EXPECT_EQ(DrawTarget.layer, VideoPage.layer);
    EXPECT_EQ(DrawTarget.start, 0);
}

TEST_F(GlyphSpriteTest, NoStrokesOrNoGlyphDrawNothingButStillResetTheTarget) {
    // The two ways to have nothing to draw: the space is found but has no strokes, 'Z' is not
    // found at all.
    for (uint8_t c : {static_cast<uint8_t>(' '), static_cast<uint8_t>('Z')}) {
        DrawTarget = LayerRef{back.data(), 99};
        GlyphSprite s{};
        setGlyph(c, fx(100, 100), fx(4, 4), s);
        drawGlyph(s);
        EXPECT_EQ(stepGlyph(s), -1);
        EXPECT_EQ(inkCount(), 0);
        EXPECT_EQ(DrawTarget.layer, VideoPage.layer);
        EXPECT_EQ(DrawTarget.start, 0);
    }
}
