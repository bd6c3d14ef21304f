#include "raster/filters.h"

#include "raster/random.h"

#include <algorithm>
#include <cstring>

void blurLayer(LayerRef layer, uint16_t passes) {
    uint8_t* b = layer.layer;
    for (uint16_t pass = 0; pass < passes; ++pass) {
        // Offset 0 first, then downwards from the top of the block.
        b[0] = static_cast<uint8_t>((b[0] + b[0xFFFF] + b[0x10000 - 320] + b[0x10000 - 321]) >> 2);
        for (uint32_t p = 0xFFFF; p >= 1; --p) {
            b[p] = static_cast<uint8_t>(
                (b[p] + b[(p - 1) & 0xFFFF] + b[(p - 320) & 0xFFFF] + b[(p - 321) & 0xFFFF]) >> 2);
        }
    }
}

void decayBlur(LayerRef layer) {
    uint8_t* b = layer.layer;
    const uint16_t s = layer.start;
    auto at = [&](uint32_t offset) -> uint8_t& { return b[(s + offset) & 0xFFFF]; };
    for (uint32_t x = 0; x < 320; ++x) {
        at(x) = 0;
        at(199 * 320 + x) = 0;
    }
    for (uint32_t n = 201; n >= 1; --n) {
        const uint32_t p = n * 320;
        at(p + 319) = 0;
        at(p + 320) = 0;
        at(p) = 0;
        at(p + 1) = 0;
        for (uint32_t x = 0; x <= 318; ++x) {
            const uint32_t sum = at(p + x - 320) + at(p + x - 1) + at(p + x + 1) + at(p + x + 320);
            at(p + x) = sum == 0 ? 0 : static_cast<uint8_t>((sum - 1) >> 2);
        }
    }
}

void wobbleCopy(LayerRef source, uint16_t amplitude) {
    for (uint32_t i = 0; i < 200; ++i) {
        const int32_t r = random16();
        const int32_t shift = static_cast<int32_t>(amplitude) * (r - 32767) / 65536;
        uint16_t from = static_cast<uint16_t>(source.start + i * 320 + shift);
        uint16_t to = static_cast<uint16_t>(DrawTarget.start + i * 320);
        for (uint32_t x = 0; x < 320; ++x) {
            DrawTarget.layer[to++] = source.layer[from++];
        }
    }
}
