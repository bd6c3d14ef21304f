// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/fm_chip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace host;

// Renders the FM chip before and after its registers are set up for one note, first expecting pure
// silence and then an equally loud tone on both sides of the interleaved stereo output.
TEST(FmChip, SilentUntilANoteThenSoundsOnBothChannels) {
    sound::FmChip chip;
    std::vector<int16_t> out(2 * 4800);
    chip.render(out.data(), 4800);
    for (int16_t s : out) {
        ASSERT_EQ(s, 0);
    }
    // A plain sine on channel 0: carrier loud, key on at A4.
    const uint8_t setup[][2] = {{0x20, 0x01}, {0x23, 0x01}, {0x40, 0x3F}, {0x43, 0x00},
                                {0x60, 0xF0}, {0x63, 0xF0}, {0x80, 0x00}, {0x83, 0x00},
                                {0xC0, 0x01}, {0xA0, 0x41}, {0xB0, 0x32}};
    // The order matters: 0xB0 comes last because its 0x20 bit starts the note, when levels,
    // envelopes and the low pitch bits must already stand.
    for (const auto& w : setup) {
        chip.oplWrite(w[0], w[1]);
    }
    chip.render(out.data(), 4800);
    int peakLeft = 0, peakRight = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) {
        peakLeft = std::max(peakLeft, std::abs(int{out[i]}));
        peakRight = std::max(peakRight, std::abs(int{out[i + 1]}));
    }
    EXPECT_GT(peakLeft, 1000);
    EXPECT_EQ(peakLeft, peakRight); // OPL2 mode feeds both sides alike
}
