// SPDX-License-Identifier: GPL-2.0-or-later
// The whole show in virtual time, watched at the start of every frame wait:
// how long each scene runs, and what key events do to it.
#include "scenes/letter_drop.h"
#include "scenes/scene_text.h"
#include "show/show.h"
#include "tests/support/shipped_font.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

using Palette = std::array<uint8_t, 768>;

struct ShowRun {
    int exitCode = -1;
    std::vector<Palette> palettes; // the DAC as each frame wait begins
    Palette finalDac{};
    uint8_t finalMode = 0;
    uint32_t finalDivisor = 0;
    uint8_t maskBefore = 0;
    uint8_t maskAfter = 0;
    std::size_t blocksInUse = 0;

    uint32_t frames() const { return static_cast<uint32_t>(palettes.size()); }
};

// Plays the show with the real font; keys[f] joins the keyboard queue just
// before frame f polls it.
ShowRun playShow(const std::map<uint32_t, uint8_t>& keys = {}) {
    TempDir dir;
    copyShippedFont(dir.path());
    TestPc pc;
    pc.ticks.setTickLimit(20000);
    ShowRun run;
    run.maskBefore = pc.machine.pic().mask();
    pc.ticks.setFrameObserver([&](uint32_t frame) {
        run.palettes.push_back(pc.machine.vga().dac());
        if (auto key = keys.find(frame); key != keys.end()) {
            pc.machine.keyboard().keyEvent(key->second);
        }
    });
    run.exitCode = showMain();
    run.finalDac = pc.machine.vga().dac();
    run.finalMode = pc.machine.vga().mode();
    run.finalDivisor = pc.machine.pit().divisor();
    run.maskAfter = pc.machine.pic().mask();
    run.blocksInUse = pc.machine.dos().blocksInUse();
    return run;
}

bool isBlack(const Palette& p) {
    return std::all_of(p.begin(), p.end(), [](uint8_t level) { return level == 0; });
}

std::set<uint32_t> blackFrames(const ShowRun& run) {
    std::set<uint32_t> black;
    for (uint32_t f = 0; f < run.frames(); ++f) {
        if (isBlack(run.palettes[f])) {
            black.insert(f);
        }
    }
    return black;
}

// Green is 0 throughout the layer palette, so only the opening's fade to
// white lights it; the first scroller then fades it out again.
uint32_t greenPeak(const ShowRun& run) {
    uint32_t peak = 0;
    for (uint32_t f = 1; f < run.frames(); ++f) {
        if (run.palettes[f][1] > run.palettes[peak][1]) {
            peak = f;
        }
    }
    return peak;
}

constexpr uint8_t ESC = 0x01;
constexpr uint8_t ESC_RELEASED = 0x81;
constexpr uint8_t EXTENDED_KEY_PREFIX = 0xE0;
constexpr uint8_t SPACE_PRESSED = 0x39;

// Scene lengths without key events.
constexpr uint32_t OPENING = 471;
constexpr uint32_t SCROLLER = 376;
constexpr uint32_t LETTER_DROP = 528;
constexpr uint32_t GREETINGS = 1260;
constexpr uint32_t SCROLLERS_START = OPENING;
constexpr uint32_t LETTER_DROP_START = OPENING + 3 * SCROLLER;
constexpr uint32_t GREETINGS_START = LETTER_DROP_START + LETTER_DROP;

// The frames lit right after a black one: where a fade-in from black first
// shows. The opening's slow fade shows in its third frame, a scroller's in
// its first; the letter drop and the greetings step their fades after each
// frame, so theirs shows in their second. The first scroller fades in from
// white instead.
std::vector<uint32_t> fadeInsFromBlack(const ShowRun& run) {
    std::vector<uint32_t> found;
    for (uint32_t f = 1; f < run.frames(); ++f) {
        if (isBlack(run.palettes[f - 1]) && !isBlack(run.palettes[f])) {
            found.push_back(f);
        }
    }
    return found;
}

std::vector<uint32_t> expectedFadeIns(uint32_t scroller1, uint32_t scroller2, uint32_t scroller3) {
    const uint32_t second = OPENING + scroller1;
    const uint32_t third = second + scroller2;
    const uint32_t letterDrop = third + scroller3;
    return {2, second, third, letterDrop + 1, letterDrop + LETTER_DROP + 1};
}

} // namespace

TEST(WholeShow, WithoutKeysRuns3387FramesSceneBySceneAndEndsBlack) {
    const ShowRun run = playShow();
    EXPECT_EQ(run.exitCode, EXIT_SHOW_DONE);
    EXPECT_EQ(run.frames(), 3387u);
    EXPECT_EQ(OPENING + 3 * SCROLLER + LETTER_DROP + GREETINGS, 3387u);
    EXPECT_EQ(SHOW_FRAMES_WITHOUT_KEYS, 3387u);

    EXPECT_EQ(greenPeak(run), OPENING - 1);
    EXPECT_EQ(run.palettes[OPENING - 1][1], 62) << "a level short of white before the snap";
    EXPECT_EQ(fadeInsFromBlack(run), expectedFadeIns(SCROLLER, SCROLLER, SCROLLER));
    // Scrollers end on two black frames, the letter drop and the greetings
    // on one, and those two still show their first frame black.
    EXPECT_EQ(blackFrames(run),
              (std::set<uint32_t>{0, 1, 845, 846, 1221, 1222, 1597, 1598, 1599, 2126, 2127, 3386}));

    // The last frame is black under an all-zero palette, and stays so.
    EXPECT_TRUE(isBlack(run.palettes.back()));
    EXPECT_TRUE(isBlack(run.finalDac));
    EXPECT_EQ(run.finalMode, 0x03);
    EXPECT_EQ(run.blocksInUse, 0u);
}

TEST(WholeShow, EscEndsTheShowAtTheSceneNextTest) {
    struct Case {
        const char* when;
        uint32_t escFrame;
        uint32_t frames;
    };
    // The title flight tests only when the moving letter arrives (frame
    // 181 for the first letter) and then holds one frame.
    const Case cases[] = {
        {"opening reveal", 30, 31},
        {"opening settle", 100, 101},
        {"opening title flight", 170, 182},
        {"opening title hold", 365, 366},
        {"opening spin", 400, 401},
        {"first scroller", SCROLLERS_START, SCROLLERS_START + 1},
        {"second scroller", SCROLLERS_START + SCROLLER + 200, SCROLLERS_START + SCROLLER + 201},
        {"third scroller's last frame", LETTER_DROP_START - 1, LETTER_DROP_START},
        {"letter drop", LETTER_DROP_START + 300, LETTER_DROP_START + 301},
        {"greetings", GREETINGS_START + 700, GREETINGS_START + 701},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const ShowRun run = playShow({{c.escFrame, ESC}});
        EXPECT_EQ(run.exitCode, EXIT_SHOW_DONE);
        EXPECT_EQ(run.frames(), c.frames);
        EXPECT_EQ(run.finalMode, 0x03);
        EXPECT_EQ(run.finalDivisor, 65535u);
        EXPECT_EQ(run.maskAfter, run.maskBefore);
        EXPECT_EQ(run.blocksInUse, 0u);
    }
}

TEST(WholeShow, KeyInTheFirstFrameOfEachScrollerGivesIt34Frames) {
    constexpr uint32_t SHORT = 34;
    // Esc's release and an extended key's prefix cut a scene as Space does;
    // neither ends the show.
    const ShowRun run = playShow({{SCROLLERS_START, ESC_RELEASED},
                                  {SCROLLERS_START + SHORT, EXTENDED_KEY_PREFIX},
                                  {SCROLLERS_START + 2 * SHORT, SPACE_PRESSED}});
    EXPECT_EQ(run.exitCode, EXIT_SHOW_DONE);
    EXPECT_EQ(run.frames(), 3387u - 3 * (SCROLLER - SHORT));
    EXPECT_EQ(greenPeak(run), OPENING - 1);
    EXPECT_EQ(fadeInsFromBlack(run), expectedFadeIns(SHORT, SHORT, SHORT));
}

TEST(WholeShow, KeyDuringTheLetterDropFadeInEndsIt32FramesLaterWithoutASymbol) {
    constexpr uint32_t KEY_AT = 5; // in the scene's 33 frames of fade-in
    const ShowRun run = playShow({{LETTER_DROP_START + KEY_AT, SPACE_PRESSED}});
    EXPECT_EQ(run.exitCode, EXIT_SHOW_DONE);
    EXPECT_EQ(run.frames(), 3387u - LETTER_DROP + KEY_AT + 1 + 32);
    EXPECT_EQ(letterSprite.character, 0) << "no symbol was ever fetched";

    const uint32_t greetingsStart = LETTER_DROP_START + KEY_AT + 1 + 32;
    const std::vector<uint32_t> fadeIns = fadeInsFromBlack(run);
    ASSERT_EQ(fadeIns.size(), 5u);
    EXPECT_EQ(fadeIns[3], LETTER_DROP_START + 1);
    EXPECT_EQ(fadeIns[4], greetingsStart + 1);
    EXPECT_TRUE(isBlack(run.palettes.back()));
}

TEST(WholeShow, KeyBeforeTheFirstGreetingFadesToBlackWithoutALine) {
    constexpr uint32_t KEY_AT = 10; // inside the first 34 frames
    const ShowRun run = playShow({{GREETINGS_START + KEY_AT, SPACE_PRESSED}});
    EXPECT_EQ(run.exitCode, EXIT_SHOW_DONE);
    EXPECT_EQ(run.frames(), GREETINGS_START + KEY_AT + 1 + 32);
    // The text sprite still holds the opening's title.
    EXPECT_EQ(sceneText.length, 13);
    EXPECT_TRUE(isBlack(run.finalDac));
}

TEST(WholeShow, KeyDuringTheTitleCutsTheSpinAfterItsFirstStep) {
    // Remembered through the title and acted on by the spin: no spin frame
    // is waited for, and the first scroller starts from exact white.
    const ShowRun run = playShow({{200, SPACE_PRESSED}});
    constexpr uint32_t openingFrames = OPENING - 90;
    EXPECT_EQ(run.frames(), 3387u - 90);
    for (uint32_t f = 0; f < openingFrames; ++f) {
        ASSERT_EQ(run.palettes[f][1], 0) << "frame " << f;
    }
    EXPECT_EQ(run.palettes[openingFrames][1], 61) << "one step of 32 down from exact white";
}
