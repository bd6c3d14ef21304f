// SPDX-License-Identifier: GPL-2.0-or-later
// The vector text on a fresh machine: graphics mode set (row table, video
// page), textLayer and backLayer on blocks of the test's own, and a font of
// the test's choosing loaded as the show's one font.
#pragma once

#include "clock/frame_clock.h"
#include "platform/pc.h"
#include "raster/layer.h"
#include "show/timer.h"
#include "tests/support/shipped_font.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"
#include "text/vector_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TextTest : public ::testing::Test {
  protected:
    TempDir dir;
    TestPc pc;
    std::vector<uint8_t> text = std::vector<uint8_t>(LAYER_BYTES, 0);
    std::vector<uint8_t> back = std::vector<uint8_t>(LAYER_BYTES, 0);

    void SetUp() override {
        setGraphicsMode();
        textLayer = LayerRef{text.data(), 0};
        backLayer = LayerRef{back.data(), 0};
    }

    void useFont(const std::vector<uint8_t>& bytes) {
        dir.write("8x8.fnt", bytes);
        ASSERT_EQ(loadFont(font, "8x8.fnt"), 0);
    }

    // The timer running and key events held in the controller, as in the show.
    void runClock() {
        installTimer();
        outPort(0x21, inPort(0x21) | 0x02);
    }

    uint8_t at(int x, int y) const { return text[static_cast<uint16_t>(y * 320 + x)]; }
    int inkCount() const {
        int n = 0;
        for (uint8_t b : text) {
            n += b != 0;
        }
        return n;
    }
};
