// SPDX-License-Identifier: GPL-2.0-or-later
#include "clock/frame_clock.h"

#include "platform/pc.h"

// Paces the show by blocking until pending ticks have turned up twice, then polls the keyboard
// once without waiting for a key. waitFrame only ever raises the two flags; resetFrameClock lowers
// them, while resetTicks leaves them alone.
std::atomic<uint16_t> tickCount{0};
uint8_t quitRequested = 0;
uint8_t skipRequested = 0;

namespace {
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;
constexpr uint16_t KEYBOARD_STATUS_PORT = 0x64;
constexpr uint8_t OUTPUT_BUFFER_FULL = 0x01;
} // namespace

void resetFrameClock() {
    tickCount.store(0);
    quitRequested = 0;
    skipRequested = 0;
}

void resetTicks() {
    tickCount.store(0);
}

void waitFrame() {
    for (int i = 0; i < 2; ++i) {
        while (tickCount.load(std::memory_order_acquire) == 0) {
            idleUntilTick();
        }
        // Cleared, not decreased: surplus ticks of a slow frame are dropped.
        tickCount.store(0, std::memory_order_release);
    }
    if ((inPort(KEYBOARD_STATUS_PORT) & OUTPUT_BUFFER_FULL) == 0) {
        return;
    }
    const uint8_t code = inPort(KEYBOARD_DATA_PORT);
    if (code == ESC_SCAN_CODE) {
        quitRequested = 1;
    }
    // Any byte counts, key releases and Esc included.
    skipRequested = 1;
    const uint8_t control = inPort(SYSTEM_CONTROL_PORT);
    // Pulsing bit 7 is the PC/XT keyboard acknowledge; the other bits keep their state.
    outPort(SYSTEM_CONTROL_PORT, control | 0x80);
    outPort(SYSTEM_CONTROL_PORT, control);
}
