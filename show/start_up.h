// SPDX-License-Identifier: GPL-2.0-or-later
// The show's start-up and shutdown, the steps around its scenes.
#pragma once

#include "raster/layer.h"

// The blocks of the three layers, held from start-up to shutdown.
extern LayerBlock backBlock;
extern LayerBlock textBlock;
extern LayerBlock workBlock;

// Font, layers, graphics mode and angle table, the layer palette, the first
// starfield on a black screen, the music, the timer, the keyboard interrupt
// masked. EXIT_SHOW_DONE when the scenes may run; otherwise the exit code,
// after the one line that says why.
int startUp();
// Undoes the start-up: keyboard interrupt, timer, music, blocks, font, text mode.
void shutDown();

// Forgets the blocks, as at program start.
void resetStartUp();
