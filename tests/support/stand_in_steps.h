// SPDX-License-Identifier: GPL-2.0-or-later
// The steps every stand-in for the show takes, as the show takes them: its
// start-up around the timer and the keyboard interrupt, its shutdown, and
// the chip writes it makes. A stand-in (the capture host tests' in
// capture_stand_in.h, the live host tests' program live_stand_in.cpp, the
// capture benchmark's synthetic show) sets up its own chips in between and
// draws its own frames.
#pragma once

#include "clock/frame_clock.h"
#include "platform/pc.h"
#include "show/timer.h"

#include <cstdint>
#include <initializer_list>

namespace stand_in {

constexpr uint16_t PIC_MASK_PORT = 0x21;
constexpr uint8_t KEYBOARD_IRQ_BIT = 0x02;

// A fresh tick count and mode 13h.
inline void enterShow() {
    resetTicks();
    biosSetVideoMode(0x13);
}

// The show's timer, with handler in the place of its interrupt routine
// unless it is null (then the show's own runs and plays the tune), and the
// keyboard interrupt masked, so that key events wait for the frame poll.
inline void startTimer(InterruptHandler handler = nullptr) {
    installTimer();
    if (handler != nullptr) {
        dosSetVector(8, handler);
    }
    outPort(PIC_MASK_PORT, inPort(PIC_MASK_PORT) | KEYBOARD_IRQ_BIT);
}

// The end of a stand-in's own timer handler: acknowledge, count the tick.
inline void endTick() {
    outPort(0x20, 0x20);
    tickCount.fetch_add(1);
}

// The keyboard interrupt unmasked and the timer taken out, as the show's
// shutdown does first; the stand-in then silences its chips and calls
// leaveShow.
inline void stopTimer() {
    outPort(PIC_MASK_PORT, inPort(PIC_MASK_PORT) & ~KEYBOARD_IRQ_BIT & 0xFF);
    removeTimer();
}

// Back to text mode.
inline void leaveShow() {
    biosSetVideoMode(0x03);
}

// One FM register write, with delayReads reads of 3C0h between index and
// value as the show's music makes them.
inline void oplWrite(uint8_t reg, uint8_t value, int delayReads = 0) {
    outPort(0x388, reg);
    for (int i = 0; i < delayReads; ++i) {
        inPort(0x3C0);
    }
    outPort(0x389, value);
}

// Bytes to the MPU-401's data port.
inline void midiBytes(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
        outPort(0x330, b);
    }
}

} // namespace stand_in
