// SPDX-License-Identifier: GPL-2.0-or-later
// The capture host: the show in virtual time, as fast as the processor goes,
// with every frame, the FM chip's sound, its register stream and the MIDI
// stream written to files in a folder (frames.raw, palettes.raw,
// capture.json, audio.wav, opl.vgm, midi.mid; midi.wav with the MIDI part
// heard; PNGs and a video on request).
#pragma once

#include "host/app/options.h"
#include "host/app/stand_in_pc.h"
#include "host/sound/sound_chain.h"

#include <memory>

namespace host::capture {

// Runs show on a fresh machine in virtual time and writes the capture into
// options.captureDir. Returns the show's exit code; EXIT_OUTPUT_FAILED when
// a file could not be written (the message is on standard error and no
// file of the run is left under its own name); 128 + the signal number when
// a stop signal ended it; EXIT_USAGE for a --soundfont that cannot be used;
// EXIT_FOLDER_IN_USE when another capture is writing to the folder.
int runCapture(const app::Options& options, const app::ShowEntry& show);
// The same with the sound chain already opened for options, so a caller
// that counts what a run allocates leaves the SoundFont's load out.
int runCapture(const app::Options& options, std::unique_ptr<sound::SoundChain> sound,
               const app::ShowEntry& show);

} // namespace host::capture
