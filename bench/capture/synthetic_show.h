// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in with the real show's shape and about its load, for timing the
// capture host before the scenes exist: as many frames as the show, each a
// full-screen picture and a palette upload, and a tune of register writes
// and MIDI notes on every tick, then the real shutdown.
#pragma once

#include "show/show.h"

// Runs the stand-in on the installed machine for frames frames; returns 0.
int syntheticShow(unsigned frames = SHOW_FRAMES_WITHOUT_KEYS);
