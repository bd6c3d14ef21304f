// SPDX-License-Identifier: GPL-2.0-or-later
// The show started up as far as its first scene, so that one scene can run
// alone: font, layers, graphics mode, layer palette, black screen, timer,
// keyboard interrupt masked. Shutdown undoes it.
#pragma once

#include "raster/layer.h"
#include "raster/palette.h"
#include "show/frame_clock.h"
#include "show/show_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"
#include "text/vector_font.h"

#include <cstdint>
#include <vector>

struct StartedShow {
    explicit StartedShow(const std::vector<uint8_t>& fontBytes) {
        dir.write("8x8.fnt", fontBytes);
        pc.ticks.setTickLimit(20000);
        loadFont(font, "8x8.fnt");
        allocateLayer(LAYER_PARAGRAPHS, backBlock);
        allocateLayer(LAYER_PARAGRAPHS, textBlock);
        allocateLayer(LAYER_PARAGRAPHS, workBlock);
        setGraphicsMode();
        backLayer = layerAddress(backBlock);
        textLayer = layerAddress(textBlock);
        workLayer = layerAddress(workBlock);
        buildLayerPalette();
        setPaletteAll(0, 0, 0);
        uploadPalette();
        installTimer();
        outPort(0x21, inPort(0x21) | 0x02);
    }
    ~StartedShow() {
        outPort(0x21, inPort(0x21) & 0xFD);
        removeTimer();
        freeLayer(backBlock);
        freeLayer(textBlock);
        freeLayer(workBlock);
        freeFont(font);
        setTextMode();
    }
    StartedShow(const StartedShow&) = delete;
    StartedShow& operator=(const StartedShow&) = delete;

    TempDir dir;
    TestPc pc;
};
