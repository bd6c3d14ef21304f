// SPDX-License-Identifier: GPL-2.0-or-later
// A tiny show for the capture host's tests, run in the test's own process
// in the show's place, with everything it does known in advance: mode 13h, a picture per frame and
// a DAC entry more each frame, an FM note and MIDI messages at fixed ticks, the frame wait and
// keyboard polling of the real show, then the real shutdown of timer and keyboard (the steps of
// every stand-in: stand_in_steps.h).
#pragma once

#include "clock/frame_clock.h"
#include "platform/pc.h"
#include "tests/support/stand_in_steps.h"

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

inline void writesAt(uint64_t tick) {
    for (const OplWriteAt& w : oplWrites()) {
        if (w.tick == tick) {
            oplWrite(w.reg, w.value);
        }
    }
}

inline void timer() {
    const uint64_t tick = ++log().ticks;
    writesAt(tick);
    if (tick == NOTE_ON_TICK) {
        // Running status from the sender: the second note-on has no status byte.
        midiBytes({0x90, 0x3C, 0x7F, 0x40, 0x7F});
    }
    // The show's own handler would also play the real tune: only its
    // acknowledge and count.
    endTick();
}

// Runs frames frames, fewer if Esc is seen.
inline int show(uint32_t frames) {
    log() = Log{};
    enterShow();
    outPort(0x331, 0x3F);          // UART mode
    midiBytes({0xFF, 0xC0, 0x05}); // System Reset (left out of the file), program change
    writesAt(0);
    startTimer(&timer);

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

    stopTimer();
    midiBytes({0x80, 0x3C, 0x7F}); // note-off after the last tick
    leaveShow();
    return EXIT_CODE;
}

} // namespace stand_in
