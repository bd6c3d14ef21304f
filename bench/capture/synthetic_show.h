// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in with the real show's shape and about its load, for timing the
// capture host before the scenes exist: 3,387 frames of a full-screen
// picture and a palette upload each, and a tune of register writes and MIDI
// notes on every tick, then the real shutdown.
#pragma once

// Runs the stand-in on the installed machine for frames frames; returns 0.
int syntheticShow(unsigned frames = 3387);
