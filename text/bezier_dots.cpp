// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/layer.h"
#include "text/fixed_wrap.h"
#include "text/glyph_sprite.h"

// De Casteljau in whole steps: a runs from start towards control and c from
// control towards end, and each dot lies i / steps of the way from a to c.
// Both move before they are used, so the first dot is a step past start and
// the last a step past end; the integer arithmetic is kept exactly so.
void drawBezierDots(FixedPoint start, FixedPoint end, FixedPoint control, int16_t steps,
                    uint8_t colour) {
    // No stroke asks for 0 steps; it draws nothing rather than divide by zero.
    if (steps <= 0) {
        return;
    }
    const int32_t n = steps;
    FixedPoint a = start;
    FixedPoint c = control;
    const FixedPoint da{wrapSub(control.x, start.x) / n, wrapSub(control.y, start.y) / n};
    const FixedPoint dc{wrapSub(end.x, control.x) / n, wrapSub(end.y, control.y) / n};
    uint8_t* const target = DrawTarget.layer;
    const uint16_t base = DrawTarget.start;
    for (int32_t i = 0; i <= n; ++i) {
        a.x = wrapAdd(a.x, da.x);
        a.y = wrapAdd(a.y, da.y);
        c.x = wrapAdd(c.x, dc.x);
        c.y = wrapAdd(c.y, dc.y);
        const Fixed px = wrapAdd(wrapMul(wrapSub(c.x, a.x) / n, i), a.x);
        const Fixed py = wrapAdd(wrapMul(wrapSub(c.y, a.y) / n, i), a.y);
        // Unsigned, so a negative coordinate fails the test as well.
        const uint16_t x = static_cast<uint16_t>(static_cast<uint32_t>(px) >> 16);
        const uint16_t y = static_cast<uint16_t>(static_cast<uint32_t>(py) >> 16);
        if (x < SCREEN_WIDTH && y < SCREEN_HEIGHT) {
            const uint16_t o = static_cast<uint16_t>(base + RowTable[y] + x);
            target[o] = colour;
            target[static_cast<uint16_t>(o + 1)] = colour;
            target[static_cast<uint16_t>(o - 320)] = colour;
        }
    }
}
