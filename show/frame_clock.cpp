// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/frame_clock.h"

#include "music/music.h"

// Paces the show and reads its keys. The timer interrupt runs timerHandler, which plays the music
// and adds to tickCount; waitFrame uses those ticks up, then polls the keyboard and leaves what it
// found in quitRequested and skipRequested. installTimer has to come before the first waitFrame,
// which waits for as long as no tick arrives.
std::atomic<uint16_t> tickCount{0};
uint8_t chainCounter = 0;
InterruptHandler previousTimerHandler = nullptr;
uint8_t quitRequested = 0;
uint8_t skipRequested = 0;

namespace {
constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;
constexpr uint16_t PIT_COMMAND_PORT = 0x43;
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;
constexpr uint16_t KEYBOARD_STATUS_PORT = 0x64;
constexpr uint8_t OUTPUT_BUFFER_FULL = 0x01;
constexpr uint8_t TIMER_VECTOR = 8;

// Interrupts stay off between the two halves of the divisor, which the timer takes low byte first:
// 19886 is 0x4DAE, so 0xAE goes out, then 0x4D.
void programTimer(uint16_t divisor) {
    disableInterrupts();
    outPort(PIT_COMMAND_PORT, TIMER_COMMAND);
    outPort(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor & 0xFF));
    outPort(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor >> 8));
    enableInterrupts();
}
} // namespace

void resetFrameClock() {
    tickCount.store(0);
    chainCounter = 0;
    previousTimerHandler = nullptr;
    quitRequested = 0;
    skipRequested = 0;
}

void resetTicks() {
    tickCount.store(0);
}

void installTimer() {
    previousTimerHandler = dosGetVector(TIMER_VECTOR);
    dosSetVector(TIMER_VECTOR, &timerHandler);
    chainCounter = 1;
    programTimer(SHOW_TIMER_DIVISOR);
}

void removeTimer() {
    programTimer(RESTORED_TIMER_DIVISOR);
    dosSetVector(TIMER_VECTOR, previousTimerHandler);
}

void timerHandler() {
    musicTick();
    if (chainCounter < CHAIN_EVERY) {
        outPort(PIC_COMMAND_PORT, END_OF_INTERRUPT);
    } else {
        // The BIOS keeps the time of day 20 times a second meanwhile, and
        // acknowledges the interrupt itself.
        chainCounter = 0;
        previousTimerHandler();
    }
    ++chainCounter;
    tickCount.fetch_add(1, std::memory_order_acq_rel);
}

// If a frame took five ticks, the first pass clears all five at once and the second still waits
// for a fresh one.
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
    // Key releases count too: letting go of Esc sends 0x81, which skips but does not quit.
    skipRequested = 1;
    const uint8_t control = inPort(SYSTEM_CONTROL_PORT);
    // Bit 7 is pulsed to acknowledge the key; the old value goes back last, so the port's other
    // bits keep their state.
    outPort(SYSTEM_CONTROL_PORT, control | 0x80);
    outPort(SYSTEM_CONTROL_PORT, control);
}
