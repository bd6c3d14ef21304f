// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show with a font that lacks glyphs the show draws: the missing
// characters draw nothing, and the show still runs to its end in order.
// Under the sanitizers this also shows that nothing reads outside a block.
#include "raster/layer.h"
#include "show/show.h"
#include "tests/support/shipped_font.h"
#include "tests/support/test_pc.h"
#include "text/vector_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr uint32_t LAYER_BYTES = 64000;
// The three warp scrollers, where the text layer holds nothing but their
// text (elsewhere it also serves the starfield as scratch).
constexpr uint32_t SCROLLERS_START = 471;
constexpr uint32_t SCROLLERS_END = SCROLLERS_START + 3 * 376;

// The show's font with the glyph records of the codes in drop taken out.
std::vector<uint8_t> withoutGlyphs(const std::vector<uint8_t>& font, const std::set<int>& drop) {
    std::vector<uint8_t> out(font.begin(), font.begin() + 7);
    std::size_t at = 7;
    uint8_t kept = 0;
    for (int g = 0; g < font[4]; ++g) {
        const std::size_t end = at + 3 + 3 * std::size_t{font[at + 2]};
        if (!drop.count(font[at])) {
            out.insert(out.end(), font.begin() + std::ptrdiff_t(at),
                       font.begin() + std::ptrdiff_t(end));
            ++kept;
        }
        at = end;
    }
    out[4] = kept;
    return out;
}

std::set<int> allCodes() {
    std::set<int> codes;
    for (int c = 0; c < 256; ++c) {
        codes.insert(c);
    }
    return codes;
}

struct GapRun {
    int exitCode = -1;
    uint32_t frames = 0;
    uint32_t scrollerFramesWithText = 0; // scroller frames that began with a lit text layer
    uint8_t finalMode = 0;
    std::size_t dosBlocksInUse = 0;
    std::size_t heapBlocksInUse = 0;
};

GapRun playWithFont(const std::vector<uint8_t>& font) {
    TestPc pc;
    pc.machine.files().provide("8x8.fnt", font);
    pc.ticks.setTickLimit(20000);
    GapRun run;
    pc.ticks.setFrameObserver([&](uint32_t frame) {
        ++run.frames;
        const uint8_t* text = textLayer.layer;
        if (frame >= SCROLLERS_START && frame < SCROLLERS_END &&
            std::any_of(text, text + LAYER_BYTES, [](uint8_t b) { return b != 0; })) {
            ++run.scrollerFramesWithText;
        }
    });
    run.exitCode = showMain();
    run.finalMode = pc.machine.vga().mode();
    run.dosBlocksInUse = pc.machine.dos().blocksInUse();
    run.heapBlocksInUse = pc.machine.heap().blocksInUse();
    return run;
}

} // namespace

TEST(WholeShowFontGaps, MissingGlyphsDrawNothingAndTheShowEndsInOrder) {
    const std::vector<uint8_t> font = shippedFont();
    ASSERT_GT(font.size(), 7u);
    const GapRun full = playWithFont(font);
    ASSERT_EQ(full.exitCode, EXIT_SHOW_DONE);
    ASSERT_EQ(full.frames, 3387u);
    ASSERT_GT(full.scrollerFramesWithText, 0u);

    struct Case {
        const char* what;
        std::set<int> missing;
    };
    const Case cases[] = {
        // 15 and 181 in the scrollers' texts, the letter drop's eleven symbols.
        {"the show's special codes", {15, 181, 11, 2, 16, 30, 17, 31, 179, 180, 12, 3, 1}},
        {"every lower-case letter and the space",
         [] {
             std::set<int> codes{' '};
             for (int c = 'a'; c <= 'z'; ++c) {
                 codes.insert(c);
             }
             return codes;
         }()},
        {"every glyph", allCodes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GapRun run = playWithFont(withoutGlyphs(font, c.missing));
        EXPECT_EQ(run.exitCode, EXIT_SHOW_DONE);
        EXPECT_EQ(run.frames, full.frames);
        EXPECT_EQ(run.finalMode, 0x03);
        EXPECT_EQ(run.dosBlocksInUse, 0u);
        EXPECT_EQ(run.heapBlocksInUse, 0u);
        if (c.missing.size() == 256) {
            EXPECT_EQ(run.scrollerFramesWithText, 0u) << "a font without glyphs drew text";
        } else {
            EXPECT_GT(run.scrollerFramesWithText, 0u);
        }
    }
}
