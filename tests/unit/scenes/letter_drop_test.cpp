// SPDX-License-Identifier: GPL-2.0-or-later
// The letter-drop scene on its own.
#include "clock/frame_clock.h"
#include "scenes/letter_drop.h"

#include "tests/support/fixed_points.h"
#include "tests/support/font_fixture.h"
#include "tests/support/started_show.h"

#include <gtest/gtest.h>

#include <map>

TEST(LetterDrop, EachSymbolFallsFrom25PixelsPerUnitAndStaysCentred) {
    StartedShow show(smallFont());
    std::map<uint32_t, GlyphSprite> seen;
    show.pc.ticks.setFrameObserver([&](uint32_t frame) { seen[frame] = letterSprite; });
    runLetterDrop();
    EXPECT_EQ(show.pc.ticks.frames(), 528u);

    // 33 frames of fade-in, then per symbol: fetch, 40 flight frames, move on.
    for (uint32_t symbol = 0; symbol < 11; ++symbol) {
        const uint32_t fetch = 33 + 42 * symbol;
        SCOPED_TRACE(symbol);
        EXPECT_EQ(seen[fetch].character, static_cast<uint8_t>(letterCodes[symbol]));
        EXPECT_EQ(seen[fetch + 1].scale.x, px(25));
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
    constexpr uint32_t KEY_AT = 33 + 42 + 10; // the second symbol's flight
    show.pc.ticks.setFrameObserver([&](uint32_t frame) {
        if (frame == KEY_AT) {
            show.pc.machine.keyboard().keyEvent(0x39);
        }
    });
    runLetterDrop();
    EXPECT_EQ(show.pc.ticks.frames(), KEY_AT + 1 + 32);
    EXPECT_EQ(letterSprite.character, static_cast<uint8_t>(letterCodes[1]));
    EXPECT_EQ(skipRequested, 0);
}
