// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/capture/synthetic_show.h"

#include "clock/frame_clock.h"
#include "platform/pc.h"
#include "tests/support/stand_in_steps.h"

#include <cstdint>

namespace {

using namespace stand_in;

// Shared by the timer handler and syntheticShow, which sets it back to 0 so that each run plays
// the same tune.
uint32_t tunesTicks = 0;

// With the delay the music reads between index and value.
void opl(uint8_t reg, uint8_t value) {
    oplWrite(reg, value, 6);
}

void midi(uint8_t a, uint8_t b, uint8_t c) {
    midiBytes({a, b, c});
}

// One voice a tick takes a new note: key off, frequency, key on, volumes.
void tuneTick() {
    // The tick number picks everything: at t = 10, channel 1 gets note 40 + 70 % 36 = 74.
    const uint32_t t = tunesTicks++;
    const uint8_t channel = static_cast<uint8_t>(t % 9);
    const uint8_t note = static_cast<uint8_t>(40 + (t * 7) % 36);
    opl(static_cast<uint8_t>(0xB0 + channel), 0x11);
    opl(static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(note * 5));
    // Bit 0x20 keys the voice on, and the note's bits 2 and 3 raise the octave: note 74 gives
    // 0x39.
    opl(static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(0x31 + (note & 0x0C)));
    // Channels sit in groups of three, 8 registers apart: channel 4 writes 0x49. The level steps
    // once in 8 ticks.
    opl(static_cast<uint8_t>(0x40 + channel % 3 + 8 * (channel / 3)), (t >> 3) & 0x3F);
    midi(static_cast<uint8_t>(0x80 + channel), static_cast<uint8_t>(note - 1), 0x7F);
    midi(static_cast<uint8_t>(0x90 + channel), note, 0x7F);
}

// The show's own handler would also play the real tune: only its
// acknowledge and count.
void timer() {
    tuneTick();
    endTick();
}

void loadInstruments() {
    static const uint8_t OPERATOR_REGS[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    static const uint8_t OFFSETS[] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
    // Lets the chip accept the waveform registers at 0xE0, written below.
    opl(0x01, 0x20);
    for (uint8_t c = 0; c < 9; ++c) {
        for (uint8_t r : OPERATOR_REGS) {
            opl(static_cast<uint8_t>(r + OFFSETS[c]), 0x21);
            // A channel's second operator lies 3 registers above its first.
            opl(static_cast<uint8_t>(r + OFFSETS[c] + 3), 0x11);
        }
        opl(static_cast<uint8_t>(0xC0 + c), 0x06);
        midi(static_cast<uint8_t>(0xC0 + c), c, 0x00);
    }
}

} // namespace

int syntheticShow(unsigned frames) {
    tunesTicks = 0;
    enterShow();
    // Reset, then UART mode, so that the bytes sent to 0x330 afterwards pass through as plain
    // MIDI.
    outPort(0x331, 0xFF);
    outPort(0x331, 0x3F);
    outPort(0x330, 0xFF);
    loadInstruments();
    startTimer(&timer);

    uint8_t* screen = displayMemory();
    for (uint32_t f = 0; f < frames && !quitRequested; ++f) {
        for (uint32_t y = 0; y < 200; ++y) {
            for (uint32_t x = 0; x < 320; ++x) {
                // The sum wraps at 256 and the frame number shifts it, so each pixel changes every
                // frame.
                screen[y * 320 + x] = static_cast<uint8_t>((x ^ y) + f);
            }
        }
        outPort(0x3C8, 0);
        for (uint32_t i = 0; i < 768; ++i) {
            outPort(0x3C9, static_cast<uint8_t>((i + f) & 0x3F));
        }
        waitFrame();
    }

    // Stopped before the voices are keyed off, or a later tick could start one again.
    stopTimer();
    for (uint8_t c = 0; c < 9; ++c) {
        opl(static_cast<uint8_t>(0xB0 + c), 0x00);
    }
    outPort(0x330, 0xFF);
    leaveShow();
    return 0;
}
