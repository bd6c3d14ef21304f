// SPDX-License-Identifier: GPL-2.0-or-later
// The constant records and texts the scenes are driven by.
#include "scenes/greetings.h"
#include "scenes/letter_drop.h"
#include "scenes/opening.h"
#include "scenes/warp_scroller.h"
#include "tests/support/fixed_points.h"
#include "text/text_sprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A page's lines and the marks after each, the last line's marks empty.
struct PageLine {
    std::string text;
    std::string marks;
};

// Splits a page where text follows a mark, not at the mark itself, so a run of marks stays with
// the line before it: "ab^~cd" gives {"ab", "^~"} and {"cd", ""}. Marks at the very end open no
// further line, and an empty page gives one empty line.
std::vector<PageLine> pageLines(const char* page) {
    std::vector<PageLine> lines(1);
    for (const char* c = page; *c != '\0'; ++c) {
        if (*c == '^' || *c == '~') {
            lines.back().marks += *c;
        } else {
            // Marks already stored mean the current line is finished, so this character belongs to
            // a new one.
            if (!lines.back().marks.empty()) {
                lines.emplace_back();
            }
            lines.back().text += *c;
        }
    }
    return lines;
}

} // namespace

TEST(WarpScenes, QuadsAndLengthsAsPlayed) {
    struct Expected {
        int16_t scrollStep;
        // Eight points as x, y pairs in whole pixels, in the order the quad declares them. Some
        // lie off the 320 x 200 screen, such as y = -100 or x = 399.
        int points[16];
    };
    const Expected expected[WARP_SCENE_COUNT] = {
        {-2, {0, 50, 160, -100, 319, 50, 319, 100, 319, 149, 160, 299, 0, 149, 0, 100}},
        {-320, {0, 0, 160, -100, 319, 0, 159, 100, 159, 199, 159, 99, 159, 199, 160, 100}},
        {2, {-80, 0, 160, -50, 399, 0, 239, 100, 399, 199, 160, 249, -80, 199, 80, 100}},
    };
    for (int s = 0; s < WARP_SCENE_COUNT; ++s) {
        SCOPED_TRACE(s + 1);
        const WarpScene& scene = warpScenes[s];
        EXPECT_EQ(scene.frames, 375);
        EXPECT_EQ(scene.quad.scrollStep, expected[s].scrollStep);
        // Reads the quad's points as an array that starts at topLeft. This needs eight FixedPoint
        // members in a row with nothing between them; moving or inserting a member there shifts
        // every later comparison.
        const FixedPoint* points = &scene.quad.topLeft;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(points[i].x, px(expected[s].points[2 * i])) << "point " << i;
            EXPECT_EQ(points[i].y, px(expected[s].points[2 * i + 1])) << "point " << i;
        }
        const TextBlock& block = scene.textBlock;
        EXPECT_EQ(block.position.x, px(15));
        EXPECT_EQ(block.position.y, px(20));
        // Raw 16.16 value because it is no whole number: 2 + 50536 / 65536, about 2.771 pixels per
        // unit across, against exactly 3 down.
        EXPECT_EQ(block.scale.x, 0x0002C568);
        EXPECT_EQ(block.scale.y, px(3));
        EXPECT_EQ(block.repeats, 5);
    }
}

// The padding spaces are part of the expected text, since they place the words within a line. The
// first two pages are compared in full; the third is checked by its line count, line lengths and
// marks, with only some of its text spelled out.
TEST(WarpScenes, PagesHaveEvenLinesAndTheirMarks) {
    const std::vector<std::vector<PageLine>> expected = {
        {{"       Credits:      ", "^"},
         {"   code and gfx by   ", "^~"},
         {"   *\x0F KeSTReLiX \x0F*   ", "^~"},
         {"tune and player from ", "^"},
         {" Velvet Orbit Motion ", "^"},
         {"      by Vorlix      ", ""}},
        {{" This is my FIRST work", "^"},
         {"    on demo scene.    ", "^"},
         {"Only few effects, but ", "^"},
         {"    it looks nice.    ", "^"},
         {"Wait for rotating cube", "^"},
         {"   and some new gfx   ", "^"},
         {"      next time.      ", ""}},
    };
    for (std::size_t s = 0; s < expected.size(); ++s) {
        const std::vector<PageLine> lines = pageLines(warpScenes[s].textBlock.text);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(lines.size(), expected[s].size()) << "page " << s + 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].text, expected[s][i].text) << "page " << s + 1 << " line " << i;
            EXPECT_EQ(lines[i].marks, expected[s][i].marks) << "page " << s + 1 << " line " << i;
        }
    }

    const std::vector<PageLine> join = pageLines(warpScenes[2].textBlock.text);
    ASSERT_EQ(join.size(), 6u);
    for (std::size_t i = 0; i < join.size(); ++i) {
        // For the last line the 22 characters are the symbol, the space and the 20 of the address.
        EXPECT_EQ(join[i].text.size(), 22u) << "line " << i;
        EXPECT_EQ(join[i].marks, i == 4 ? "^~" : i == 5 ? "" : "^") << "line " << i;
    }
    EXPECT_EQ(join[0].text, "Hey, coders, musicians");
    EXPECT_EQ(join[4].text, "  group, please mail: ");
    // The symbol, a space, then the 20-character contact address.
    EXPECT_EQ(join[5].text.substr(0, 2), "\xB5 ");
    EXPECT_EQ(join[5].text.find_first_of("^~", 2), std::string::npos);
}

TEST(GreetingsScene, RecordAsPlayed) {
    const GreetingsScene& g = greetingsScene;
    EXPECT_EQ(g.tunnelScale, 1.0);
    EXPECT_EQ(g.textureStep, -321);
    EXPECT_EQ(g.textViewStep, -322);
    EXPECT_EQ(g.startScale.x, px(12));
    EXPECT_EQ(g.startScale.y, px(25));
    EXPECT_EQ(g.flightFrames, 20);
    EXPECT_EQ(g.holdFrames, 35);
    EXPECT_EQ(g.lineFrames, 65);
    EXPECT_EQ(g.breakFrames, 0);
}

// Cuts the text wherever it changes between marks and other characters. As it begins with a
// letter, even indices hold text and odd ones hold marks: 13 segments, each followed by its run.
TEST(GreetingsScene, TextHasItsSegmentsAndMarksInOrder) {
    // Split into segments and runs of marks.
    std::vector<std::string> pieces;
    for (const char* c = greetingsScene.text; *c != '\0'; ++c) {
        const bool mark = *c == '^' || *c == '~';
        // The empty check comes first because back() needs an element. After that, a piece's first
        // character tells its kind, since a piece never mixes marks and text.
        if (pieces.empty() || mark != (pieces.back()[0] == '^' || pieces.back()[0] == '~')) {
            pieces.emplace_back();
        }
        pieces.back() += *c;
    }
    ASSERT_EQ(pieces.size(), 26u);
    EXPECT_EQ(pieces[0], "Thanx and greets to:");
    EXPECT_EQ(pieces[1], "~^");
    for (int name = 0; name < 7; ++name) {
        // The seven name segments are pieces 2, 4, up to 14, and their marks are pieces 3, 5, up
        // to 15, so the fixed checks resume at 16.
        const std::string& segment = pieces[2 + 2 * name];
        SCOPED_TRACE(segment);
        EXPECT_GE(segment.size(), 10u);
        EXPECT_LE(segment.size(), 16u);
        // One name, or two joined by ", ".
        const std::size_t comma = segment.find(',');
        if (comma != std::string::npos) {
            EXPECT_EQ(segment.substr(comma, 2), ", ");
            // A second comma would mean three names in one segment.
            EXPECT_EQ(segment.find(',', comma + 1), std::string::npos);
        }
        EXPECT_EQ(pieces[3 + 2 * name], "^");
    }
    EXPECT_EQ(pieces[16].size(), 18u) << "the contact address";
    EXPECT_EQ(pieces[17], "~^");
    EXPECT_EQ(pieces[18], "all my friends");
    EXPECT_EQ(pieces[19], "~^");
    EXPECT_EQ(pieces[20], "and all cool dudes");
    EXPECT_EQ(pieces[21], "^");
    EXPECT_EQ(pieces[22], "I can't remember");
    EXPECT_EQ(pieces[23], "^~~");
    EXPECT_EQ(pieces[24], "CU! Bye!");
    EXPECT_EQ(pieces[25], "~~^~");
    // Steps by two to visit the text segments and pass over the runs of marks.
    for (std::size_t i = 0; i < pieces.size(); i += 2) {
        EXPECT_LE(pieces[i].size(), static_cast<std::size_t>(MAX_TEXT_GLYPHS)) << pieces[i];
    }
}

// The closing 0 is compared too: it ends the list after 11 codes, the number the scene's frame
// count is built on. Comparing bytes keeps codes such as 0xB3 independent of whether char is
// signed.
TEST(LetterDrop, CodesInTheOrderTheyFall) {
    const uint8_t expected[] = {0x0B, 0x02, 0x10, 0x1E, 0x11, 0x1F,
                                0xB3, 0xB4, 0x0C, 0x03, 0x01, 0};
    EXPECT_EQ(std::memcmp(letterCodes, expected, sizeof expected), 0);
}

// The scale is 25 * 10 / (50 - wait). With wait counting down from 40 to 1 the divisor grows from
// 10 to 49, so the scale goes from 25 through 12.5 at wait 30 to about 5.1.
TEST(LetterDrop, ScaleFallsLikeOneOverTheDistance) {
    EXPECT_EQ(letterScale(40), px(25));
    EXPECT_EQ(letterScale(30), px(25) / 2);
    EXPECT_EQ(letterScale(1), 334367);
    // The integer form agrees with 25.0 * 10 / (50 - wait) in floating point.
    for (int16_t wait = 40; wait >= 1; --wait) {
        // 1638400 is 25 * 65536, and the cast drops the fraction: wait 1 gives 334367.3, stored as
        // 334367.
        const Fixed floating = static_cast<Fixed>(10.0 / (50 - wait) * 1638400.0);
        EXPECT_EQ(letterScale(wait), floating) << "wait " << wait;
    }
}

TEST(Opening, TitleAndScales) {
    EXPECT_STREQ(OPENING_TITLE, "Folded Realm!");
    EXPECT_EQ(TITLE_START_SCALE.x, 4 * 65536 + 30000);
    EXPECT_EQ(TITLE_START_SCALE.y, px(30));
    // Only the height changes between the two scales, from 30 to 10 pixels per unit; the width
    // factor stays at about 4.46.
    EXPECT_EQ(TITLE_TARGET_SCALE.x, TITLE_START_SCALE.x);
    EXPECT_EQ(TITLE_TARGET_SCALE.y, px(10));
}
