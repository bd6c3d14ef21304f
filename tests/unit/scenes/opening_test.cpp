// SPDX-License-Identifier: GPL-2.0-or-later
// The opening scene on its own.
#include "clock/frame_clock.h"
#include "raster/layer.h"
#include "raster/random.h"
#include "scenes/opening.h"

#include "tests/support/font_fixture.h"
#include "tests/support/started_show.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr uint32_t REVEAL_FRAMES = 65;
constexpr uint32_t SETTLE_FRAMES = 101;

// How far display memory's row y lies from backLayer's, -20 to 20; 99 when
// it is no shifted copy.
int rowShift(const uint8_t* memory, uint32_t y) {
    for (int shift = -20; shift <= 20; ++shift) {
        bool same = true;
        for (uint32_t x = 0; x < 320 && same; ++x) {
            same = memory[y * 320 + x] == backLayer.layer[(y * 320 + x + shift) & 0xFFFF];
        }
        if (same) {
            return shift;
        }
    }
    return 99;
}

// The wobble amplitudes that give these rows their shifts from the values
// the generator drew for them.
std::set<int> amplitudesGiving(const std::vector<int>& shifts, const std::vector<int32_t>& drawn) {
    std::set<int> fit;
    for (int a = 0; a <= 20; ++a) {
        bool all = true;
        for (std::size_t y = 0; y < shifts.size() && all; ++y) {
            all = shifts[y] == a * (drawn[y] - 32767) / 65536;
        }
        if (all) {
            fit.insert(a);
        }
    }
    return fit;
}

} // namespace

TEST(Opening, TheStarsSettleFromAWobbleOfTwentyPixelsByOneEveryFiveFrames) {
    StartedShow show(smallFont());
    // A background whose every row is told from its neighbours by any shift.
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < 65536; ++i) {
        seed = seed * 1103515245 + 12345;
        backLayer.layer[i] = static_cast<uint8_t>(seed >> 27);
    }
    std::map<uint32_t, std::set<int>> amplitudes; // by settle frame
    RandomState before = randomState;
    show.pc.ticks.setFrameObserver([&](uint32_t frame) {
        if (frame >= REVEAL_FRAMES && frame < REVEAL_FRAMES + SETTLE_FRAMES) {
            // The frame's 200 rows drew the generator's next 200 values.
            const RandomState now = randomState;
            randomState = before;
            std::vector<int32_t> drawn(200);
            for (int32_t& r : drawn) {
                r = random16();
            }
            randomState = now;
            std::vector<int> shifts(200);
            for (uint32_t y = 0; y < 200; ++y) {
                shifts[y] = rowShift(show.pc.machine.vga().memory(), y);
            }
            amplitudes[frame - REVEAL_FRAMES] = amplitudesGiving(shifts, drawn);
        }
        before = randomState;
    });
    runOpening();
    const std::map<uint32_t, int> expected = {{0, 20},  {4, 20}, {5, 19}, {49, 11},
                                              {50, 10}, {74, 6}, {75, 5}};
    for (const auto& [k, a] : expected) {
        EXPECT_EQ(amplitudes[k], std::set<int>{a}) << "settle frame " << k;
    }
}
