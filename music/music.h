// SPDX-License-Identifier: GPL-2.0-or-later
// The tune player: what the rest of the show may use. Start-up calls
// musicReset and then loadInstruments before the timer is installed; the
// timer interrupt calls musicTick on every tick; shutdown calls musicReset
// after the timer is removed. Nothing else touches the music's state.
#pragma once

// Silences the FM chip (every register rewritten) and resets the MIDI
// interface. The register image, the tracks and the MIDI notes stay.
void musicReset();
// Gives channels 0-3 their instruments and sends the voices to the chip.
void loadInstruments();
// Advances the tune by one tick.
void musicTick();

// Forgets what every part of the music kept, back to its state at program
// start (resetShow calls it, for tests and before each run of the show);
// nothing reaches the chips, unlike the show's own musicReset.
void forgetMusicState();
