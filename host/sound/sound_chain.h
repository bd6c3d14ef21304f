// SPDX-License-Identifier: GPL-2.0-or-later
// What the speakers play, settled before any work starts: the sound the
// command line asks for and, for the MIDI part, the synthesizer loaded with
// its SoundFont.
#pragma once

#include "host/app/options.h"
#include "host/sound/midi_synth.h"

#include <memory>
#include <string>

struct SoundSetup {
    Sound sound = Sound::Fm;
    std::unique_ptr<MidiSynth> synth; // with the MIDI part
    std::string warning;              // one line for the user, or empty
};

// --sound midi|both: opens the synthesizer with --soundfont, or the default
// SoundFont. The default one missing or refused leaves the FM chip alone
// with a warning; a --soundfont FILE that cannot be used gives false and a
// one-line error (a bad command line).
bool setUpSound(const Options& options, uint32_t rateHz, SoundSetup& setup, std::string& error,
                const std::string& defaultSoundfont = DEFAULT_SOUNDFONT);
