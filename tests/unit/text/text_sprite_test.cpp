// SPDX-License-Identifier: GPL-2.0-or-later
#include "clock/frame_clock.h"
#include "raster/filters.h"
#include "tests/support/fixed_points.h"
#include "tests/support/font_fixture.h"
#include "tests/support/text_fixture.h"
#include "text/text_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Point glyphs: each draws one dot at its unit (0, 0).
std::vector<uint8_t> pointFont(uint8_t lineHeight) {
    return fontFile(lineHeight, {{'a', 8, {{0x00, 0x00, 0x00}}},
                                 {'b', 7, {{0x00, 0x00, 0x00}}},
                                 {'w', 1, {}},
                                 {' ', 4, {}}});
}

// Gives each test a zeroed sprite and the clock's frame count, by which the morph tests measure
// how many frames a call has shown.
class TextSpriteTest : public TextTest {
  protected:
    TextSprite sprite{};
    uint32_t frames() const { return pc.ticks.frames(); }
};

} // namespace

TEST_F(TextSpriteTest, SetTextPlacesGlyphsByAdvanceTimesScale) {
    useFont(pointFont(10));
    ASSERT_EQ(setText("ab", fx(10, 50), fx(2, 3), sprite), 0);
    EXPECT_EQ(sprite.length, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sprite.text)), "ab");
    EXPECT_EQ(sprite.glyphs[0].position.x, toFixed(10));
    // The advance of 'a' is 8 units, doubled by the x scale: 10 + 8 x 2 = 26.
    EXPECT_EQ(sprite.glyphs[1].position.x, toFixed(26));
    EXPECT_EQ(sprite.glyphs[1].position.y, toFixed(50));
    EXPECT_EQ(sprite.glyphs[1].character, 'b');
    EXPECT_EQ(sprite.glyphs[1].scale.y, toFixed(3));
    EXPECT_EQ(sprite.position.x, toFixed(10));
    EXPECT_EQ(sprite.scale.x, toFixed(2));
}

TEST_F(TextSpriteTest, SetTextAcceptsTwentyAndRefusesTwentyOne) {
    useFont(pointFont(10));
    const std::string twenty(20, 'b');
    ASSERT_EQ(setText(twenty.c_str(), fx(0, 0), fx(1, 1), sprite), 0);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(sprite.glyphs[k].character, 'b');
        EXPECT_EQ(sprite.glyphs[k].position.x, toFixed(static_cast<int16_t>(7 * k)));
    }

    // A leftover glide length, so that the refused call below can be seen to clear it.
    sprite.glideFrames = 9;
    const std::string twentyOne(21, 'a');
    // A refused line is half recorded: text and length are the new ones and glideFrames is
    // cleared, but position, scale and glyphs stay those of the last accepted line.
    EXPECT_EQ(setText(twentyOne.c_str(), fx(5, 5), fx(3, 3), sprite), -1);
    EXPECT_EQ(sprite.length, 21);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sprite.text)), twentyOne);
    EXPECT_EQ(sprite.glideFrames, 0);
    EXPECT_EQ(sprite.position.x, 0); // the last accepted call's
    EXPECT_EQ(sprite.scale.x, toFixed(1));
    EXPECT_EQ(sprite.glyphs[0].character, 'b');
    EXPECT_EQ(sprite.glyphs[20].character, 0); // the spare slot is never filled
    // The stored length of 21 counts as no glyphs, which keeps later calls away from slots that
    // still hold the old text.
    EXPECT_EQ(textGlyphCount(sprite), 0);

    EXPECT_EQ(setText("", fx(1, 1), fx(1, 1), sprite), 0);
    EXPECT_EQ(sprite.length, 0);
}

TEST_F(TextSpriteTest, ARefusedOrEmptyLineIsLeftAloneByGlidesAndMorphs) {
    useFont(pointFont(10));
    runClock();
    ASSERT_EQ(setText("ab", fx(100, 100), fx(1, 1), sprite), 0);
    const std::string tooLong(25, 'a');
    ASSERT_EQ(setText(tooLong.c_str(), fx(0, 0), fx(1, 1), sprite), -1);

    // The glide length is noted in the sprite even though there is no glyph to aim.
    glideText(fx(0, 0), fx(2, 2), 10, sprite);
    EXPECT_EQ(sprite.glideFrames, 10);
    EXPECT_EQ(sprite.glyphs[0].framesLeft, 0); // slots of the old text untouched
    // Without glyphs there is nothing to wait for, so morphing in returns before a single frame
    // passes.
    morphTextIn(sprite);
    EXPECT_EQ(frames(), 0u);
    // One frame is still shown, with nothing drawn: the old glyphs stay away.
    EXPECT_EQ(morphTextOut(sprite), -1);
    EXPECT_EQ(frames(), 1u);
    EXPECT_EQ(inkCount(), 0);

    ASSERT_EQ(setText("", fx(0, 0), fx(1, 1), sprite), 0);
    glideText(fx(0, 0), fx(1, 1), 15, sprite);
    morphTextIn(sprite);
    // Still the one frame from morphing the refused line out; the empty line added none.
    EXPECT_EQ(frames(), 1u);
}

TEST_F(TextSpriteTest, GlideTextAimsEveryGlyphAtItsPlaceInTheTargetLayout) {
    useFont(pointFont(10));
    ASSERT_EQ(setText("ab", fx(0, 0), fx(1, 1), sprite), 0);
    // Every glyph gets its own step. Glyph 0 travels 100 pixels in 4 frames, 25 a frame; glyph 1
    // has further to go because the doubled scale also spreads the letters apart.
    glideText(fx(100, 20), fx(2, 2), 4, sprite);
    EXPECT_EQ(sprite.glideFrames, 4);
    EXPECT_EQ(sprite.targetPosition.x, toFixed(100));
    EXPECT_EQ(sprite.targetScale.y, toFixed(2));
    // Glyph 1 goes from x = 8 to 100 + 8 x 2 = 116, 27 pixels a frame.
    EXPECT_EQ(sprite.glyphs[0].positionStep.x, toFixed(25));
    EXPECT_EQ(sprite.glyphs[1].positionStep.x, toFixed(27));
    EXPECT_EQ(sprite.glyphs[1].positionStep.y, toFixed(5));
    EXPECT_EQ(sprite.glyphs[1].scaleStep.x, 16384); // a quarter per frame
    EXPECT_EQ(sprite.glyphs[1].framesLeft, 4);
}

TEST_F(TextSpriteTest, MorphInShowsEveryGlideInTurnThenMorphOutHoldsOneFrame) {
    useFont(pointFont(10));
    runClock();
    ASSERT_EQ(setText("abababababab"
                      "a",
                      fx(0, 0), fx(1, 30), sprite),
              0);
    glideText(fx(40, 60), fx(1, 10), 15, sprite);
    morphTextIn(sprite);
    // Morphing in moves the glyphs one after another, so the times add up: 13 glyphs of 15 frames
    // are 195 frames.
    EXPECT_EQ(frames(), 13u * 15u);
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(sprite.glyphs[k].framesLeft, 0);
    }
    // All glyphs are at rest by now, so each morph out draws them for one frame and returns -1.
    EXPECT_EQ(morphTextOut(sprite), -1);
    EXPECT_EQ(frames(), 196u);
    EXPECT_EQ(morphTextOut(sprite), -1);
    EXPECT_EQ(frames(), 197u);
}

TEST_F(TextSpriteTest, MorphOutRunsUntilTheFirstGlyphHasArrived) {
    useFont(pointFont(10));
    runClock();
    ASSERT_EQ(setText("ab", fx(0, 0), fx(1, 1), sprite), 0);
    glideText(fx(50, 50), fx(1, 1), 5, sprite);
    // Morphing out moves all glyphs at the same time, so two glides of 5 frames take 5 frames
    // together, not 10.
    EXPECT_EQ(morphTextOut(sprite), -1);
    EXPECT_EQ(frames(), 6u); // five moving frames and one at rest
    EXPECT_EQ(sprite.glyphs[1].framesLeft, 0);
}

TEST_F(TextSpriteTest, EscStopsMorphInWhenTheMovingGlyphArrivesAndMorphOutAtOnce) {
    useFont(pointFont(10));
    runClock();
    // Esc is read by the wait of frame 20, while glyph 1 moves (frames 15 to 29).
    pc.ticks.setFrameObserver([this](uint32_t frame) {
        if (frame == 20) {
            // 0x01 is the keyboard scan code for pressing Esc.
            pc.machine.keyboard().keyEvent(0x01);
        }
    });
    ASSERT_EQ(setText("abab", fx(0, 0), fx(1, 1), sprite), 0);
    glideText(fx(50, 50), fx(1, 1), 15, sprite);
    morphTextIn(sprite);
    EXPECT_EQ(quitRequested, 1);
    // Glyph 0 uses frames 0 to 14 and glyph 1 frames 15 to 29. Esc at frame 20 does not cut glyph
    // 1 short; the stop comes once it has arrived, after 30 frames.
    EXPECT_EQ(frames(), 30u);
    EXPECT_EQ(sprite.glyphs[2].framesLeft, 15); // never started

    glideText(fx(0, 0), fx(1, 1), 15, sprite);
    // The quit request is still set, so a glide of 15 frames ends after one, and the result is 0
    // where a finished morph gives -1.
    EXPECT_EQ(morphTextOut(sprite), 0);
    EXPECT_EQ(frames(), 31u);
}

TEST_F(TextSpriteTest, CentreTextHalvesWhatTheAdvancesLeaveTruncatingTowardsZero) {
    useFont(pointFont(10));
    struct Case {
        const char* text;
        FixedPoint scale;
        Fixed x, y;
    };
    // The rest of the 320 x 200 screen is halved. For "ab" at (2, 3) the width is (8 + 7) x 2 = 30
    // and the height 10 x 3 = 30, giving (320 - 30) / 2 = 145 and (200 - 30) / 2 = 85. The marks ^
    // and ~ add no lines here, and a line wider than the screen gets a negative x.
    const Case cases[] = {
        {"ab", fx(2, 3), toFixed(145), toFixed(85)},
        {"a?b^~", fx(2, 3), toFixed(145), toFixed(85)}, // no glyph, no width
        {"", fx(1, 1), toFixed(160), toFixed(95)},
        // 320.0 - 20,971,523 is -3/65,536; halved towards zero it is -1/65,536.
        {"w", FixedPoint{20971523, toFixed(20)}, -1, 0},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         fx(1, 1), toFixed(160 - 4 * 148), toFixed(95)}, // wider than the screen
    };
    for (const Case& c : cases) {
        // Preset to values no case expects, so a coordinate left unwritten shows up.
        FixedPoint result{7, 7};
        centreText(c.text, c.scale, result);
        EXPECT_EQ(result.x, c.x) << c.text;
        EXPECT_EQ(result.y, c.y) << c.text;
    }
}

TEST_F(TextSpriteTest, DrawTextBlockWithoutRepeatsOnlyClears) {
    useFont(pointFont(9));
    // Old ink on the layer, so that clearing it can be observed.
    std::fill(text.begin(), text.end(), 0x33);
    drawTextBlock("aaa", fx(10, 10), fx(1, 1), 0);
    EXPECT_EQ(inkCount(), 0);
}

TEST_F(TextSpriteTest, DrawTextBlockBreaksLinesAtTheMarksAndAddsTheGapPerGlyph) {
    useFont(pointFont(9)); // an odd line height: "~" moves 4 units, not 4.5
    // Eleven letters, a full line down, one letter, two half lines down, one letter. Both marks
    // also bring the pen back to the left edge.
    const std::string page = "aaaaaaaaaaa^a~~a";
    // Pen x after k glyphs: 20.0 + k x (8 + 0.48828125); lines 9 x 2.0 apart,
    // half lines 4 x 2.0.
    std::vector<FixedPoint> places;
    for (int k = 0; k < 11; ++k) {
        // 556,288 is 8.48828125 x 65,536: the advance of 8 plus the gap, in fixed point.
        places.push_back(FixedPoint{toFixed(20) + k * 556288, toFixed(30)});
    }
    EXPECT_EQ(places[10].x, toFixed(20) + static_cast<Fixed>(84.8828125 * 65536));
    // "^" moves 9 x 2 = 18 down, from 30 to 48; "~~" moves twice 4 x 2 = 8, from 48 to 64.
    places.push_back(FixedPoint{toFixed(20), toFixed(48)});
    places.push_back(FixedPoint{toFixed(20), toFixed(64)});

    for (int16_t repeats : {1, 2}) {
        std::vector<uint8_t> expected(LAYER_BYTES, 0);
        // drawGlyph writes to whatever textLayer refers to, so the expected picture is built by
        // pointing it at a separate buffer for a while.
        textLayer = LayerRef{expected.data(), 0};
        for (int r = 0; r < repeats; ++r) {
            for (FixedPoint p : places) {
                GlyphSprite s{};
                setGlyph('a', p, fx(1, 2), s);
                drawGlyph(s);
            }
            // The blur comes once per repeat, after all the letters, so a second pass draws fresh
            // letters over the faded first ones.
            decayBlur(textLayer);
        }
        // Back to the fixture's buffer before the call under test; otherwise it would paint into
        // the expected picture.
        textLayer = LayerRef{text.data(), 0};
        std::fill(text.begin(), text.end(), 5);
        drawTextBlock(page.c_str(), fx(20, 30), fx(1, 2), repeats);
        EXPECT_TRUE(text == expected) << "repeats " << repeats;
        // Rules out a match between two blank layers.
        EXPECT_NE(inkCount(), 0);
        EXPECT_EQ(DrawTarget.layer, VideoPage.layer);
    }
}
