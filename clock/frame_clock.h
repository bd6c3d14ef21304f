// SPDX-License-Identifier: GPL-2.0-or-later
// The show's time base and its only input: the ticks the timer interrupt
// counts, the frame wait of two ticks, and the keyboard poll once per frame.
#pragma once

#include <atomic>
#include <cstdint>

// Ticks not yet consumed by waitFrame; the timer handler adds, waitFrame clears.
extern std::atomic<uint16_t> tickCount;
// Esc was seen; never cleared once the show runs.
extern uint8_t quitRequested;
// A key event was seen; the scenes clear it.
extern uint8_t skipRequested;

constexpr uint8_t ESC_SCAN_CODE = 1;

void resetTicks();
// Returns when the next frame may begin, after one keyboard poll.
void waitFrame();

// Puts the clock's state back as at program start.
void resetFrameClock();
