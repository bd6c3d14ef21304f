// SPDX-License-Identifier: GPL-2.0-or-later
#include "show/timer.h"

#include "clock/frame_clock.h"
#include "music/music.h"

// Takes over IRQ0 between installTimer and removeTimer and raises its rate to 60 Hz. The handler
// keeps the music going and tickCount rising, and chainCounter decides which ticks pass on to the
// saved handler.
uint8_t chainCounter = 0;
InterruptHandler previousTimerHandler = nullptr;

namespace {
constexpr uint16_t PIT_CHANNEL0_PORT = 0x40;
constexpr uint16_t PIT_COMMAND_PORT = 0x43;
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint8_t END_OF_INTERRUPT = 0x20;
constexpr uint8_t TIMER_VECTOR = 8;

void programTimer(uint16_t divisor) {
    disableInterrupts();
    outPort(PIT_COMMAND_PORT, TIMER_COMMAND);
    outPort(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor & 0xFF));
    outPort(PIT_CHANNEL0_PORT, static_cast<uint8_t>(divisor >> 8));
    enableInterrupts();
}
} // namespace

void resetTimer() {
    chainCounter = 0;
    previousTimerHandler = nullptr;
}

void installTimer() {
    previousTimerHandler = dosGetVector(TIMER_VECTOR);
    dosSetVector(TIMER_VECTOR, &timerHandler);
    // From 1 the counter stands at 3 on the third tick, which goes to the old handler; it then
    // drops to 0 and is raised to 1 again.
    chainCounter = 1;
    programTimer(SHOW_TIMER_DIVISOR);
}

void removeTimer() {
    // The slow rate comes back before the old handler does, so that one never runs at 60 Hz.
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
