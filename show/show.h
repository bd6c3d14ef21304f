// SPDX-License-Identifier: GPL-2.0-or-later
// What a host may use of the show: the entry, the reset, the exit codes, the
// font's file name, the title, the timer divisor and the length of a show
// without keys.
#pragma once

#include <cstdint>

constexpr int EXIT_SHOW_DONE = 0;
constexpr int EXIT_NO_MEMORY = 1;
constexpr int EXIT_NO_FONT = 2;

constexpr const char* FONT_FILE_NAME = "8x8.fnt";

// The show's name as its opening spells it.
extern const char* const SHOW_TITLE;

// The timer's divisor while the show runs: a tick every 19,886 periods of
// the timer's input clock (platform::Pit::INPUT_HZ), 60.001 times a second.
constexpr uint16_t SHOW_TIMER_DIVISOR = 19886;
// Frames of the whole show when no key is pressed.
constexpr uint32_t SHOW_FRAMES_WITHOUT_KEYS = 3387;

// Runs the whole show on the installed machine; returns the exit code.
int showMain();

// Starts every subsystem afresh, as at program start (for tests, and before
// each run of the show).
void resetShow();
