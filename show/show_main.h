// SPDX-License-Identifier: GPL-2.0-or-later
// The program entry: start-up, the scenes in their fixed order, shutdown.
#pragma once

constexpr int EXIT_SHOW_DONE = 0;
constexpr int EXIT_NO_MEMORY = 1;
constexpr int EXIT_NO_FONT = 2;

constexpr const char* FONT_FILE_NAME = "8x8.fnt";

// Runs the whole show on the installed machine; returns the exit code.
int showMain();
