// SPDX-License-Identifier: GPL-2.0-or-later
// The live host: the show in a window, the FM chip on the sound card through
// the emulator, MIDI to a sequencer port, key presses as scan codes. The audio
// clock is the master; without an audio device a clock thread ticks instead.
#pragma once

#include "host/app/options.h"
#include "host/app/stand_in_pc.h"

namespace host::live {

// Runs show (the show's entry) live as options say and gives the exit code:
// the show's, or EXIT_NO_DISPLAY when it reached mode 13h with no display to
// show it on, or 128 + the signal that asked it to end. After a sound card
// that stalled it ends the process with that code instead of returning.
int runLive(const app::Options& options, const app::ShowEntry& show);

} // namespace host::live
