// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/layer.h"

#include "platform/pc.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

// Allocates 64 KB pixel layers, each addressed by a block pointer and a start offset, and fills,
// clamps, combines and draws on them. Clearing, copying and clamping treat the whole block and
// ignore the start offset, while composing and the spans begin at it and wrap at 65,536. The spans
// draw through DrawTarget and RowTable, which setGraphicsMode sets up; until then the table is
// zero and rows 0 to 319 would all land on the same offset.
LayerRef VideoPage{nullptr, 0};
LayerRef DrawTarget{nullptr, 0};
uint16_t RowTable[320];
LayerRef backLayer{nullptr, 0};
LayerRef textLayer{nullptr, 0};
LayerRef workLayer{nullptr, 0};

void resetLayerState() {
    VideoPage = LayerRef{nullptr, 0};
    DrawTarget = LayerRef{nullptr, 0};
    backLayer = textLayer = workLayer = LayerRef{nullptr, 0};
    std::fill(std::begin(RowTable), std::end(RowTable), uint16_t{0});
}

uint16_t allocateLayer(uint16_t paragraphs, LayerBlock& block) {
    uint16_t segment = 0;
    const uint16_t error = dosAllocate(paragraphs, segment);
    // On failure block keeps its old value, and the caller learns of it only from the returned
    // code.
    if (error == 0) {
        block = segment;
    }
    return error;
}

void freeLayer(LayerBlock block) {
    dosFree(block);
}

LayerRef layerAddress(LayerBlock block) {
    return LayerRef{dosSegmentAddress(block), 0};
}

void setGraphicsMode() {
    biosSetVideoMode(0x13);
    VideoPage = LayerRef{displayMemory(), 0};
    DrawTarget = VideoPage;
    for (uint16_t y = 0; y < 320; ++y) {
        // Kept modulo 65,536: row 204 gives 65,280, but row 205 gives 65,600, stored as 64.
        RowTable[y] = static_cast<uint16_t>(y * 320u);
    }
}

void setTextMode() {
    biosSetVideoMode(0x03);
}

void clearLayer(LayerRef layer, uint16_t value) {
    uint8_t* bytes = layer.layer;
    const uint8_t low = static_cast<uint8_t>(value);
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    if (low == high) {
        std::memset(bytes, low, LAYER_BYTES);
        return;
    }
    // The low byte goes to even offsets, so 1234h is laid down as 34h, 12h.
    for (std::size_t i = 0; i < LAYER_BYTES; i += 2) {
        bytes[i] = low;
        bytes[i + 1] = high;
    }
}

void copyLayer(LayerRef destination, LayerRef source) {
    std::memmove(destination.layer, source.layer, LAYER_BYTES);
}

void clampLayer(LayerRef layer, uint8_t limit) {
    // Every byte of the block once, so the start offset does not matter.
    uint8_t* bytes = layer.layer;
    for (std::size_t i = 0; i < LAYER_BYTES; ++i) {
        bytes[i] = std::min(bytes[i], limit);
    }
}

namespace {

inline uint16_t loadWord(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline void storeWord(uint8_t* p, uint16_t w) {
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
}

// Words that do not cross the end of any of the three blocks. Each word is
// read from both sources before it is stored, so composing onto the low
// source in place is safe.
void composeWords(uint8_t* destination, const uint8_t* high, const uint8_t* low, uint32_t words) {
    for (uint32_t k = 0; k < words; ++k) {
        const uint16_t h = loadWord(high + 2 * k);
        const uint16_t l = loadWord(low + 2 * k);
        // This is word arithmetic, not two separate bytes: 0010h shifted by 4 is 0100h, so a pixel
        // above 0Fh in high spills into the next one.
        storeWord(destination + 2 * k, static_cast<uint16_t>((h << 4) + l));
    }
}

// Whether a run of bytes written at destination may be done eight words at a
// time: it must not overlap the source except exactly in place.
inline bool separateOrSame(const uint8_t* destination, const uint8_t* source, uint32_t bytes) {
    // Compared as integers, since ordering pointers into different blocks is unspecified in C++.
    const auto d = reinterpret_cast<std::uintptr_t>(destination);
    const auto s = reinterpret_cast<std::uintptr_t>(source);
    return d == s || d + bytes <= s || s + bytes <= d;
}

void composeRun(uint8_t* destination, const uint8_t* high, const uint8_t* low, uint32_t words) {
    using Words = uint16_t __attribute__((vector_size(16)));
    uint32_t k = 0;
    // Native vector words match loadWord's byte order only on a little-endian host.
    if constexpr (std::endian::native == std::endian::little) {
        // With a partial overlap, later words must read what earlier ones stored, which eight-word
        // loads would miss, so that case is left to composeWords.
        if (separateOrSame(destination, high, 2 * words) &&
            separateOrSame(destination, low, 2 * words)) {
#pragma GCC unroll 4
            for (; k + 8 <= words; k += 8) {
                Words h;
                Words l;
                std::memcpy(&h, high + 2 * k, sizeof h);
                std::memcpy(&l, low + 2 * k, sizeof l);
                const Words r = (h << 4) + l;
                std::memcpy(destination + 2 * k, &r, sizeof r);
            }
        }
    }
    // Finishes the last 0 to 7 words, or the whole run if the vector loop was skipped.
    composeWords(destination + 2 * k, high + 2 * k, low + 2 * k, words - k);
}

} // namespace

void composeLayers(LayerRef destination, LayerRef high, LayerRef low) {
    uint32_t k = 0;
    while (k < 32768) {
        const uint32_t d = (destination.start + 2 * k) & 0xFFFF;
        const uint32_t h = (high.start + 2 * k) & 0xFFFF;
        const uint32_t l = (low.start + 2 * k) & 0xFFFF;
        // Bytes left before the first of the three blocks wraps. With starts 0, 320 and 0, the
        // first run is 65,216 bytes or 32,608 words, and a second run does the remaining 160.
        const uint32_t room = std::min({LAYER_BYTES - d, LAYER_BYTES - h, LAYER_BYTES - l});
        uint32_t words = std::min<uint32_t>(room / 2, 32768 - k);
        // Zero words means room is 1: an odd offset has reached 65,535, and the word must be
        // joined from both ends of the block.
        if (words > 0) {
            composeRun(destination.layer + d, high.layer + h, low.layer + l, words);
            k += words;
            continue;
        }
        // One word straddles offset 65,535 and 0 in some block.
        const uint16_t hw =
            static_cast<uint16_t>(high.layer[h] | (high.layer[(h + 1) & 0xFFFF] << 8));
        const uint16_t lw =
            static_cast<uint16_t>(low.layer[l] | (low.layer[(l + 1) & 0xFFFF] << 8));
        const uint16_t r = static_cast<uint16_t>((hw << 4) + lw);
        destination.layer[d] = static_cast<uint8_t>(r);
        destination.layer[(d + 1) & 0xFFFF] = static_cast<uint8_t>(r >> 8);
        ++k;
    }
}

namespace {

// y * 320 for any signed row, modulo 65,536; the table covers 0..319.
inline uint16_t rowOffset(int16_t y) {
    if (y >= 0 && y < 320) {
        return RowTable[y];
    }
    // Negative rows wrap backwards: row -1 gives 65,216.
    return static_cast<uint16_t>(static_cast<int32_t>(y) * 320);
}

} // namespace

void horizontalSpan(int16_t x, int16_t y, uint16_t length, uint8_t colour) {
    uint16_t offset = static_cast<uint16_t>(DrawTarget.start + rowOffset(y) + x);
    uint8_t* bytes = DrawTarget.layer;
    for (uint16_t i = 0; i < length; ++i) {
        // The 16-bit offset wraps inside the block, but nothing clips at the row's edge: 20 pixels
        // from x = 310 put the last 10 on the next row.
        bytes[offset++] = colour;
    }
}

void verticalSpan(int16_t x, int16_t y, uint16_t length, uint8_t colour) {
    uint16_t offset = static_cast<uint16_t>(DrawTarget.start + rowOffset(y) + x);
    uint8_t* bytes = DrawTarget.layer;
    for (uint16_t i = 0; i < length; ++i) {
        bytes[offset] = colour;
        // One row down; the cast wraps past the end of the block back to its beginning.
        offset = static_cast<uint16_t>(offset + 320);
    }
}
