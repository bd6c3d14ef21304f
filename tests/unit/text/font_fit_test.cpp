// SPDX-License-Identifier: GPL-2.0-or-later
// The shipped font: it loads, has every character the show draws, and every
// text of the show laid out with it stays on the screen.
#include "tests/support/fixed_points.h"
#include "tests/support/text_fixture.h"
#include "text/text_sprite.h"
#include "text/vector_font.h"
#include "tools/fontsheet/show_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace show_texts;

struct Box {
    int left = 320, top = 200, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    double centreX() const { return (left + right + 1) / 2.0; }
};

FixedPoint shifted(FixedPoint p, int d) {
    return FixedPoint{p.x + px(d), p.y + px(d)};
}

class FontFitTest : public TextTest {
  protected:
    void SetUp() override {
        TextTest::SetUp();
        useFont(shippedFont());
    }

    Box ink() const {
        Box b;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (at(x, y) != 0) {
                    b = Box{std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
                            std::max(b.bottom, y)};
                }
            }
        }
        return b;
    }

    // Draws the picture at its place moved by d pixels right and down, and
    // says whether it came out as the unmoved one moved by d. Whole pixels move
    // every dot exactly, so it does unless something of either picture (dot or
    // glow) was cut off by an edge of the screen: a picture that passes for
    // d = -m and d = +m keeps m pixels away from every edge.
    template <typename Draw> bool keepsAwayFromTheEdges(Draw draw, int margin) {
        std::fill(text.begin(), text.end(), 0);
        draw(0);
        const std::vector<uint8_t> still = text;
        for (int d : {-margin, margin}) {
            std::fill(text.begin(), text.end(), 0);
            draw(d);
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 320; ++x) {
                    const int sx = x - d;
                    const int sy = y - d;
                    const bool inside = sx >= 0 && sx < 320 && sy >= 0 && sy < 200;
                    const uint8_t expected = inside ? still[sy * 320 + sx] : 0;
                    if (at(x, y) != expected) {
                        return false;
                    }
                    if (still[y * 320 + x] != 0 &&
                        !(x + d >= 0 && x + d < 320 && y + d >= 0 && y + d < 200)) {
                        return false;
                    }
                }
            }
        }
        std::copy(still.begin(), still.end(), text.begin());
        return true;
    }

    // Where drawTextBlock's pen stands before glyph k of the line, in pixels.
    double penX(const std::string& line, std::size_t k) const {
        double x = PAGE_POSITION.x / 65536.0;
        for (std::size_t i = 0; i < k; ++i) {
            const uint8_t* g = fontGlyph(font, static_cast<uint8_t>(line[i]));
            x += (g ? g[1] : 0) * (PAGE_SCALE.x / 65536.0) + BLOCK_LETTER_GAP / 65536.0;
        }
        return x;
    }

    // The line's glyphs drawn at their places, as the morphs leave them.
    void drawLine(const char* line, FixedPoint position, FixedPoint scale) {
        TextSprite sprite{};
        ASSERT_EQ(setText(line, position, scale, sprite), 0) << line;
        for (int k = 0; k < sprite.length; ++k) {
            drawGlyph(sprite.glyphs[k]);
        }
    }
};

std::vector<std::string> pageLines(const std::string& page) {
    std::vector<std::string> lines(1);
    for (char c : page) {
        if (c == '^' || c == '~') {
            if (!lines.back().empty()) {
                lines.emplace_back();
            }
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

} // namespace

TEST_F(FontFitTest, ShippedFontLoadsInTheShowsHeapAndHasEveryCodeTheShowDraws) {
    EXPECT_EQ(fontLineHeight(font), 8);
    std::vector<uint8_t> codes;
    for (int c = 32; c <= 126; ++c) {
        codes.push_back(static_cast<uint8_t>(c));
    }
    for (uint8_t c :
         {0x01, 0x02, 0x03, 0x0B, 0x0C, 0x0F, 0x10, 0x11, 0x1E, 0x1F, 0xB3, 0xB4, 0xB5}) {
        codes.push_back(c);
    }
    for (uint8_t c : codes) {
        const uint8_t* g = fontGlyph(font, c);
        ASSERT_NE(g, nullptr) << "code " << int(c);
        EXPECT_GT(g[1], 0) << "code " << int(c);
        EXPECT_EQ(g[2] == 0, c == ' ') << "code " << int(c); // only the space is blank
    }
}

TEST_F(FontFitTest, ScrollerPagesStayOnTheScreenWithTheirLinesWherePaddingPutsThem) {
    for (const std::string& page : scrollerPages()) {
        EXPECT_TRUE(keepsAwayFromTheEdges(
            [&](int d) {
                drawTextBlock(page.c_str(), shifted(PAGE_POSITION, d), PAGE_SCALE, PAGE_REPEATS);
            },
            3))
            << page;
        const Box whole = ink();
        EXPECT_GE(whole.left, 10);
        EXPECT_LE(whole.right, 309);

        // Each line's words sit where its padding and their advances put
        // them: the ink's centre is the centre of the pens from its first to
        // its last glyph that is not a space.
        for (const std::string& line : pageLines(page)) {
            drawTextBlock(line.c_str(), PAGE_POSITION, PAGE_SCALE, PAGE_REPEATS);
            const std::size_t first = line.find_first_not_of(' ');
            const std::size_t last = line.find_last_not_of(' ');
            const double left = penX(line, first);
            const double right = penX(line, last + 1);
            EXPECT_NEAR(ink().centreX(), (left + right) / 2, 6.0) << "'" << line << "'";
        }
    }
}

// The point of the font's shapes: at every scale the show draws text, the
// dots of one letter keep clear of the next letter's by whole pixels, so that
// the glow leaves a gap between them. Each glyph is drawn alone at its place
// in the line, without glow, and its columns of dots are compared with its
// neighbour's.
TEST_F(FontFitTest, NeighbouringLettersKeepAClearGapAtEveryScaleOfTheShow) {
    struct Text {
        std::string line;
        FixedPoint scale;
        Fixed gap; // extra pen advance after each glyph
    };
    std::vector<Text> texts;
    for (const std::string& page : scrollerPages()) {
        for (const std::string& line : pageLines(page)) {
            texts.push_back({line, PAGE_SCALE, BLOCK_LETTER_GAP});
        }
    }
    texts.push_back({TITLE, TITLE_SCALE, 0});
    for (const std::string& line : greetingLines()) {
        texts.push_back({line, GREETING_SCALE, 0});
    }
    for (const Text& t : texts) {
        Fixed pen = 20 << 16;
        Box previous;
        char previousChar = ' ';
        for (char c : t.line) {
            std::fill(text.begin(), text.end(), 0);
            GlyphSprite sprite{};
            const int16_t advance = setGlyph(
                static_cast<uint8_t>(c), FixedPoint{pen - (20 << 16), 20 << 16}, t.scale, sprite);
            ASSERT_GT(advance, 0) << "code " << int(static_cast<uint8_t>(c));
            drawGlyph(sprite);
            const Box box = ink();
            const bool symbol = static_cast<uint8_t>(c) < 0x20 || static_cast<uint8_t>(c) > 0x7E;
            if (box.right >= 0 && previous.right >= 0 && !symbol) {
                EXPECT_GE(box.left - previous.right - 1, 3)
                    << "'" << previousChar << c << "' in '" << t.line << "'";
            }
            if (box.right >= 0 || c == ' ') {
                previous = symbol ? Box{} : box;
                previousChar = c;
            }
            pen += advance * t.scale.x + t.gap;
        }
    }
}

TEST_F(FontFitTest, TitleFitsTheWidthCentredAtItsFinalScale) {
    const char* title = "Folded Realm!";
    FixedPoint position;
    centreText(title, TITLE_SCALE, position);
    EXPECT_TRUE(keepsAwayFromTheEdges(
        [&](int d) { drawLine(title, shifted(position, d), TITLE_SCALE); }, 3));
    EXPECT_NEAR(ink().centreX(), 160.0, 4.0);
    EXPECT_GE(ink().width(), 200); // it is the show's title
}

TEST_F(FontFitTest, GreetingLinesFitAtTheirPlace) {
    for (const std::string& text : greetingLines()) {
        const char* line = text.c_str();
        EXPECT_LE(std::string(line).size(), std::size_t(MAX_TEXT_GLYPHS));
        FixedPoint position;
        centreText(line, GREETING_SCALE, position);
        position.y = GREETING_Y;
        EXPECT_TRUE(keepsAwayFromTheEdges(
            [&](int d) { drawLine(line, shifted(position, d), GREETING_SCALE); }, 3))
            << line;
        EXPECT_NEAR(ink().centreX(), 160.0, 4.0) << line;
    }
}

TEST_F(FontFitTest, LetterDropSymbolsFillMostOfTheScreenWithoutLeavingIt) {
    for (uint8_t code : letterDropCodes()) {
        const char one[2] = {static_cast<char>(code), 0};
        FixedPoint position;
        centreText(one, LETTER_SCALE, position);
        auto draw = [&](int d) {
            GlyphSprite sprite{};
            setGlyph(code, shifted(position, d), LETTER_SCALE, sprite);
            drawGlyph(sprite);
        };
        EXPECT_TRUE(keepsAwayFromTheEdges(draw, 1)) << "code " << int(code);
        const Box box = ink();
        EXPECT_GE(box.height(), 140) << "code " << int(code);
        if (code == 0xB4) {
            // Box drawing: the vertical stands in the middle, the arm reaches left.
            EXPECT_EQ(box.right, 161);
            EXPECT_GE(box.width(), 90);
        } else {
            EXPECT_NEAR(box.centreX(), 160.0, 13.0) << "code " << int(code);
        }
        if (code != 0xB3 && code != 0xB4) { // the box-drawing lines are thin
            EXPECT_GE(box.width(), 140) << "code " << int(code);
        }
    }
}
