// SPDX-License-Identifier: GPL-2.0-or-later
// Layers: 64 KiB byte planes addressed with wrapping 16-bit offsets, the
// video page, the shared draw target, and the operations on whole layers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t LAYER_BYTES = 65536;
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr uint16_t LAYER_PARAGRAPHS = 4096;

// One block of exactly 65,536 bytes.
using Layer = uint8_t[LAYER_BYTES];

// A layer and a start offset; every offset added to it wraps inside the block.
struct LayerRef {
    uint8_t* layer;
    uint16_t start;
};

// A DOS memory block that holds one layer; its segment is its handle.
using LayerBlock = uint16_t;

// The display memory, addressed like a layer.
extern LayerRef VideoPage;
// Where the spans, the dot plotter, the warps and wobbleCopy write.
extern LayerRef DrawTarget;
// y * 320 modulo 65,536 for y = 0..319.
extern uint16_t RowTable[320];

// The show's three layers, set by its start-up once their blocks are allocated.
// Background, low nibble of every composition, texture of the warps.
extern LayerRef backLayer;
// Every glyph lands here; high nibble of every composition.
extern LayerRef textLayer;
// Output of the warps, or the composite that is then warped.
extern LayerRef workLayer;

// Asks DOS for a block; 0 and the block, or DOS's error code and no block.
uint16_t allocateLayer(uint16_t paragraphs, LayerBlock& block);
// Gives the block back; the result is of no interest to anyone.
void freeLayer(LayerBlock block);
// The layer at offset 0 of a block.
LayerRef layerAddress(LayerBlock block);

// Mode 13h, VideoPage, DrawTarget and RowTable.
void setGraphicsMode();
// Back to 80x25 text.
void setTextMode();

// Stores value as a little-endian word at every even offset of the block.
void clearLayer(LayerRef layer, uint16_t value);
// All 65,536 bytes from offset 0 to offset 0, tail included.
void copyLayer(LayerRef destination, LayerRef source);
// Every byte of the block above limit becomes limit.
void clampLayer(LayerRef layer, uint8_t limit);
// destination := high * 16 + low, as 32,768 little-endian 16-bit words.
void composeLayers(LayerRef destination, LayerRef high, LayerRef low);

// Runs of one colour into DrawTarget, unclipped and wrapping.
void horizontalSpan(int16_t x, int16_t y, uint16_t length, uint8_t colour);
void verticalSpan(int16_t x, int16_t y, uint16_t length, uint8_t colour);

// Puts VideoPage, DrawTarget, RowTable and the show's three layers back to
// their state before the first setGraphicsMode.
void resetLayerState();
