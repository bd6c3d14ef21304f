// SPDX-License-Identifier: GPL-2.0-or-later
// The letter-drop scene on its own.
#include "clock/frame_clock.h"
#include "scenes/letter_drop.h"

#include "tests/support/fixed_points.h"
#include "tests/support/font_fixture.h"
#include "tests/support/started_show.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

// Runs the letter-drop scene to its end on a started show and checks what it did, counted in
// frames. A frame observer, set before runLetterDrop, either copies letterSprite into a map or
// feeds key codes to the keyboard at chosen frames. Once the scene has returned, the checks read
// the copies, the total frame count, the last sprite and skipRequested.
TEST(LetterDrop, EachSymbolFallsFrom25PixelsPerUnitAndStaysCentred) {
    StartedShow show(smallFont());
    std::map<uint32_t, GlyphSprite> seen;
    show.pc.ticks.setFrameObserver([&](uint32_t frame) { seen[frame] = letterSprite; });
    runLetterDrop();
    EXPECT_EQ(show.pc.ticks.frames(), 528u);

    // 33 frames of fade-in, then per symbol: fetch, 40 flight frames, move on.
    for (uint32_t symbol = 0; symbol < 11; ++symbol) {
        // Symbol 0 is fetched in frame 33, symbol 1 in 75 and symbol 10 in 453; the fade-out then
        // fills frames 495 to 527, which makes the 528 above.
        const uint32_t fetch = 33 + 42 * symbol;
        SCOPED_TRACE(symbol);
        EXPECT_EQ(seen[fetch].character, static_cast<uint8_t>(letterCodes[symbol]));
        EXPECT_EQ(seen[fetch + 1].scale.x, px(25));
        // The last flight frame has wait 1: 25 * 10 / 49 is 5.102 pixels per unit, or 334367 in
        // 16.16 fixed point.
        EXPECT_EQ(seen[fetch + 40].scale.x, 334367);
        EXPECT_EQ(seen[fetch + 40].scale.y, 334367);
        // The fixture font has none of these symbols: width 0, so the
        // centre is the screen's, less half a line of height.
        EXPECT_EQ(seen[fetch + 40].position.x, px(160));
        EXPECT_EQ(seen[fetch + 40].position.y, (px(200) - 10 * 334367) / 2);
    }
}

TEST(LetterDrop, KeyDuringAFlightFetchesNoFurtherSymbol) {
    StartedShow show(smallFont());
    // Frame 85: this symbol is fetched in frame 75 and flies in frames 76 to 115.
    constexpr uint32_t KEY_AT = 33 + 42 + 10; // the second symbol's flight
    show.pc.ticks.setFrameObserver([&](uint32_t frame) {
        if (frame == KEY_AT) {
            show.pc.machine.keyboard().keyEvent(0x39);
        }
    });
    runLetterDrop();
    EXPECT_EQ(show.pc.ticks.frames(), KEY_AT + 1 + 32);
    // The sprite still holds the second code after the fade-out, so nothing was fetched after the
    // key.
    EXPECT_EQ(letterSprite.character, static_cast<uint8_t>(letterCodes[1]));
    EXPECT_EQ(skipRequested, 0);
}

TEST(LetterDrop, KeyEventsDuringTheFadeOutLeaveItAsItRuns) {
    constexpr uint32_t KEY_AT = 33 + 42 + 10;        // the second symbol's flight
    constexpr uint32_t LAST_FADE = 33 + 42 * 11 + 5; // the fade-out after the last symbol
    struct Case {
        const char* what;
        // Pairs of frame number and key code; 0xB9 is 0x39 with bit 7 set, its release.
        std::vector<std::pair<uint32_t, uint8_t>> keys;
        uint32_t frames;
    };
    const Case cases[] = {
        {"a tap: its release lands in the fade-out",
         {{KEY_AT, 0x39}, {KEY_AT + 6, 0xB9}},
         KEY_AT + 1 + 32},
        {"a key in every frame of the fade-out",
         {{KEY_AT, 0x39},
          {KEY_AT + 1, 0xB9},
          {KEY_AT + 2, 0x39},
          {KEY_AT + 3, 0xB9},
          {KEY_AT + 10, 0x1C},
          {KEY_AT + 20, 0x9C},
          {KEY_AT + 31, 0x39},
          {KEY_AT + 32, 0xB9}},
         KEY_AT + 1 + 32},
        {"a tap in the fade-out after the last symbol",
         {{LAST_FADE, 0x39}, {LAST_FADE + 4, 0xB9}},
         528},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new show per case restarts the frame count, which the key frames and totals rely on.
        StartedShow show(smallFont());
        show.pc.ticks.setFrameObserver([&](uint32_t frame) {
            for (const auto& [at, code] : c.keys) {
                if (at == frame) {
                    show.pc.machine.keyboard().keyEvent(code);
                }
            }
        });
        runLetterDrop();
        EXPECT_EQ(show.pc.ticks.frames(), c.frames);
        EXPECT_EQ(skipRequested, 0);
    }
}
