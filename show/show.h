// What a host may use of the show: the entry, the reset, the exit codes and
// the font's file name.
#pragma once

constexpr int EXIT_SHOW_DONE = 0;
constexpr int EXIT_NO_MEMORY = 1;
constexpr int EXIT_NO_FONT = 2;

constexpr const char* FONT_FILE_NAME = "8x8.fnt";

// Runs the whole show on the installed machine; returns the exit code.
int showMain();

// Starts every subsystem afresh, as at program start (for tests, and before
// each run of the show).
void resetShow();
