// SPDX-License-Identifier: GPL-2.0-or-later
// The greetings scene on its own, with texts made for the test.
#include "clock/frame_clock.h"
#include "scenes/greetings.h"

#include "scenes/scene_text.h"
#include "tests/support/font_fixture.h"
#include "tests/support/started_show.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

GreetingsScene sceneWith(const char* text, uint16_t flightFrames = 20) {
    GreetingsScene scene = greetingsScene;
    scene.text = text;
    scene.flightFrames = flightFrames;
    return scene;
}

// Sum of textLayer over rows 0 to 189, where the show's lines are drawn.
uint32_t textInk() {
    return std::accumulate(textLayer.layer, textLayer.layer + 190 * 320, 0u);
}

} // namespace

TEST(Greetings, EachPieceOfTextTakesItsFrames) {
    const std::string tooLong(25, 'A');
    const std::string farTooLong(40, 'A');
    struct Case {
        std::string text;
        uint16_t flightFrames;
        uint32_t frames;
    };
    // Start and first clear 34, a segment 67, "~" 37, "^" 2, the end 33.
    const Case cases[] = {
        {"", 20, 34 + 33},
        {"A", 20, 34 + 67 + 33},
        {"A", 0, 34 + 67 + 33},
        {"A~", 20, 34 + 67 + 37 + 33},
        {"^", 20, 34 + 2 + 33},
        {"^~", 20, 34 + 2 + 37 + 33},
        {"A-A^A", 20, 34 + 67 + 2 + 67 + 33},
        {tooLong, 20, 34 + 67 + 33},
        {farTooLong, 20, 34 + 67 + 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        StartedShow show(smallFont());
        runGreetings(sceneWith(c.text.c_str(), c.flightFrames));
        EXPECT_EQ(show.pc.ticks.frames(), c.frames);
        EXPECT_EQ(skipRequested, 0);
    }
}

TEST(Greetings, ALineTooLongForTheSpriteShowsNothingNotTheLineBefore) {
    // Frame 167 is the last shown frame of the second segment.
    struct Case {
        std::string text;
        bool inkAtTheEnd;
    };
    const Case cases[] = {
        {"A^A", true},
        {"A^" + std::string(21, 'A'), false},
        {"A^" + std::string(40, 'A'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        StartedShow show(smallFont());
        uint32_t ink = 0;
        show.pc.ticks.setFrameObserver([&](uint32_t frame) {
            if (frame == 167) {
                ink = textInk();
            }
        });
        const GreetingsScene scene = sceneWith(c.text.c_str());
        runGreetings(scene);
        EXPECT_EQ(show.pc.ticks.frames(), 34u + 67 + 2 + 67 + 33);
        EXPECT_EQ(ink > 0, c.inkAtTheEnd) << "ink " << ink;
    }
}

TEST(Greetings, ALineGlidesForItsFlightThenStandsStill) {
    StartedShow show(smallFont());
    // The segment is taken in frame 34 and shown in frames 35 to 99.
    std::vector<Fixed> firstGlyphX;
    show.pc.ticks.setFrameObserver([&](uint32_t frame) {
        if (frame >= 35 && frame <= 99) {
            firstGlyphX.push_back(sceneText.glyphs[0].position.x);
        }
    });
    runGreetings(sceneWith("AA"));
    ASSERT_EQ(firstGlyphX.size(), 65u);
    // Each shown frame draws, then steps: 20 steps, then at rest.
    for (std::size_t i = 1; i < 20; ++i) {
        EXPECT_NE(firstGlyphX[i], firstGlyphX[i - 1]) << "frame " << 35 + i;
    }
    for (std::size_t i = 20; i < 65; ++i) {
        EXPECT_EQ(firstGlyphX[i], firstGlyphX[19]) << "frame " << 35 + i;
    }
    // Truncated steps stop short of the target by less than a step each.
    EXPECT_NEAR(sceneText.glyphs[0].position.y, GREETINGS_LINE_Y, 20);
}

TEST(Greetings, KeyEventFadesToBlackOnceAndLaterOnesWait) {
    StartedShow show(smallFont());
    show.pc.ticks.setFrameObserver([&](uint32_t frame) {
        if (frame == 40 || frame == 50) {
            show.pc.machine.keyboard().keyEvent(0x39);
        }
    });
    runGreetings(greetingsScene);
    // The key in frame 40 starts the 32 frames of fade-out; the one in
    // frame 50 is ignored until the end clears it.
    EXPECT_EQ(show.pc.ticks.frames(), 41u + 32);
    EXPECT_EQ(skipRequested, 0);
    const auto& dac = show.pc.machine.vga().dac();
    EXPECT_TRUE(std::all_of(dac.begin(), dac.end(), [](uint8_t v) { return v == 0; }));
}

TEST(Greetings, TheTextViewDriftsDownTheLayerByItsStepEveryFrame) {
    StartedShow show(smallFont());
    std::vector<uint16_t> offsets;
    show.pc.ticks.setFrameObserver([&](uint32_t frame) {
        offsets.push_back(textViewOffset);
        if (frame == 200) {
            show.pc.machine.keyboard().keyEvent(0x39);
        }
    });
    runGreetings(greetingsScene);
    ASSERT_GE(offsets.size(), 205u);
    // The step is -322: the view moves a row and two bytes on each frame,
    // wrapping at the end of the layer's 65,536 bytes.
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 322);
    EXPECT_EQ(offsets[2], 644);
    EXPECT_EQ(offsets[100], 32200);
    EXPECT_EQ(offsets[204], 152);
}

TEST(Greetings, TheGlowGoesOnDecayingThroughTheFadeOut) {
    StartedShow show(smallFont());
    std::vector<uint32_t> ink;
    show.pc.ticks.setFrameObserver([&](uint32_t frame) {
        ink.push_back(textInk());
        if (frame == 60) {
            show.pc.machine.keyboard().keyEvent(0x39);
        }
    });
    runGreetings(sceneWith("A-A~"));
    ASSERT_EQ(ink.size(), 61u + 32);
    // The held line's glow as the fade-out begins, and how it dims frame
    // by frame to nothing while the picture fades.
    EXPECT_EQ(ink[60], 14092u);
    EXPECT_EQ(ink[61], 10556u);
    EXPECT_EQ(ink[62], 7275u);
    EXPECT_EQ(ink[64], 1990u);
    EXPECT_EQ(ink[66], 138u);
    EXPECT_EQ(ink[67], 0u);
    EXPECT_EQ(ink.back(), 0u);
}
