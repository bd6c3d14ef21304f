// SPDX-License-Identifier: GPL-2.0-or-later
// The show's time base and its only input: the 60 Hz timer interrupt, the
// frame wait of two ticks, and the keyboard poll once per frame.
#pragma once

#include "platform/pc.h"

#include <atomic>
#include <cstdint>

// Ticks not yet consumed by waitFrame; the handler adds, waitFrame clears.
extern std::atomic<uint16_t> tickCount;
// Counts ticks towards the next call of the previous handler.
extern uint8_t chainCounter;
// The IRQ0 routine in force before the show.
extern InterruptHandler previousTimerHandler;
// Esc was seen; never cleared once the show runs.
extern uint8_t quitRequested;
// A key event was seen; the scenes clear it.
extern uint8_t skipRequested;

constexpr uint8_t TIMER_COMMAND = 0x36;
constexpr uint16_t SHOW_TIMER_DIVISOR = 19886;
constexpr uint16_t RESTORED_TIMER_DIVISOR = 65535;
constexpr uint8_t CHAIN_EVERY = 3;
constexpr uint8_t ESC_SCAN_CODE = 1;

void resetTicks();
void installTimer();
void removeTimer();
// The IRQ0 routine while the show runs; the show never calls it itself.
void timerHandler();
// Returns when the next frame may begin, after one keyboard poll.
void waitFrame();

// Puts the clock's state back as at program start.
void resetFrameClock();
