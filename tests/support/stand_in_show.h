// SPDX-License-Identifier: GPL-2.0-or-later
// A tiny show for the capture host, with everything it does known in
// advance: mode 13h, a picture per frame and a DAC entry more each frame, an
// FM note and MIDI messages at fixed ticks, the frame wait and keyboard
// polling of the real show, then the real shutdown of timer and keyboard.
#pragma once

#include "platform/pc.h"
#include "show/frame_clock.h"

#include <cstdint>
#include <vector>

struct OplWriteAt {
    uint64_t tick;
    uint8_t reg, value;
};

namespace stand_in {

constexpr int EXIT_CODE = 7; // none of the show's own
constexpr uint64_t KEY_ON_TICK = 3;
constexpr uint64_t NOTE_ON_TICK = 7;
constexpr uint64_t KEY_OFF_TICK = 9;

// A plain sine on channel 0: carrier loud, then key on at A4 and key off.
inline const std::vector<OplWriteAt>& oplWrites() {
    static const std::vector<OplWriteAt> writes = {
        {0, 0x20, 0x01},           {0, 0x23, 0x01},           {0, 0x40, 0x3F},
        {0, 0x43, 0x00},           {0, 0x60, 0xF0},           {0, 0x63, 0xF0},
        {0, 0x80, 0x00},           {0, 0x83, 0x00},           {0, 0xC0, 0x01},
        {KEY_ON_TICK, 0xA0, 0x41}, {KEY_ON_TICK, 0xB0, 0x32}, {KEY_OFF_TICK, 0xB0, 0x12}};
    return writes;
}

// What frame f shows: every pixel a known function of its place and f.
inline uint8_t pixel(uint32_t frame, uint32_t offset) {
    return static_cast<uint8_t>(offset * 7 + offset / 320 + frame * 3);
}

// DAC entry f (from frame 1 on) is set before frame f's wait.
inline uint8_t dacLevel(uint32_t entry, int component) {
    return static_cast<uint8_t>((entry * (component + 1)) & 0x3F);
}

struct Log {
    uint64_t ticks = 0;
    std::vector<uint32_t> skippedFrames; // frames whose poll set skipRequested
};

inline Log& log() {
    static Log l;
    return l;
}

inline void outOpl(uint8_t reg, uint8_t value) {
    outPort(0x388, reg);
    outPort(0x389, value);
}

inline void writesAt(uint64_t tick) {
    for (const OplWriteAt& w : oplWrites()) {
        if (w.tick == tick) {
            outOpl(w.reg, w.value);
        }
    }
}

inline void timer() {
    const uint64_t tick = ++log().ticks;
    writesAt(tick);
    if (tick == NOTE_ON_TICK) {
        // Running status from the sender: the second note-on has no status byte.
        for (uint8_t b : {0x90, 0x3C, 0x7F, 0x40, 0x7F}) {
            outPort(0x330, b);
        }
    }
    // The show's own handler would also play the real tune: only its
    // acknowledge and count.
    outPort(0x20, 0x20);
    tickCount.fetch_add(1);
}

// Runs frames frames, fewer if Esc is seen.
inline int show(uint32_t frames) {
    log() = Log{};
    resetTicks();
    biosSetVideoMode(0x13);
    outPort(0x331, 0x3F); // UART mode
    for (uint8_t b : {0xFF, 0xC0, 0x05}) {
        outPort(0x330, b); // System Reset (left out of the file), program change
    }
    writesAt(0);
    installTimer();
    dosSetVector(8, &timer);
    outPort(0x21, inPort(0x21) | 0x02);

    uint8_t* screen = displayMemory();
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t i = 0; i < 64000; ++i) {
            screen[i] = pixel(f, i);
        }
        if (f >= 1) {
            outPort(0x3C8, static_cast<uint8_t>(f));
            for (int c = 0; c < 3; ++c) {
                outPort(0x3C9, dacLevel(f, c));
            }
        }
        waitFrame();
        if (skipRequested) {
            log().skippedFrames.push_back(f);
            skipRequested = 0;
        }
        if (quitRequested) {
            break;
        }
    }

    outPort(0x21, inPort(0x21) & 0xFD);
    removeTimer();
    outPort(0x330, 0x80); // note-off after the last tick
    outPort(0x330, 0x3C);
    outPort(0x330, 0x7F);
    biosSetVideoMode(0x03);
    return EXIT_CODE;
}

} // namespace stand_in
