// SPDX-License-Identifier: GPL-2.0-or-later
// The show's 60 Hz timer interrupt: installed at start-up, it plays the
// music, counts a tick for the frame clock and hands every third tick on to
// the routine that was in force before.
#pragma once

#include "platform/pc.h"
#include "show/show.h"

#include <cstdint>

// Counts ticks towards the next call of the previous handler.
extern uint8_t chainCounter;
// The IRQ0 routine in force before the show.
extern InterruptHandler previousTimerHandler;

constexpr uint8_t TIMER_COMMAND = 0x36;
constexpr uint16_t RESTORED_TIMER_DIVISOR = 65535;
constexpr uint8_t CHAIN_EVERY = 3;

void installTimer();
void removeTimer();
// The IRQ0 routine while the show runs; the show never calls it itself.
void timerHandler();

// Puts the handler's state back as at program start.
void resetTimer();
