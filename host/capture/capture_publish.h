// SPDX-License-Identifier: GPL-2.0-or-later
// Publishing a capture: the folder ends up holding exactly this run's files.
// The names a capture uses are checked first, so a folder planted at one of
// them stops the run before anything is renamed. Then the old capture.json
// goes, so no mix of old and new ever looks complete; then every other file
// of a capture's names, this run's or not (an old audio.wav after --no-audio, an old
// midi.wav after --sound fm,
// the PNGs of a longer run); then the new files take their names, and the new
// capture.json comes last.
#pragma once

#include "host/files/atomic_file.h"
#include "host/files/output_folder.h"

#include <string>
#include <vector>

namespace host::capture {

class PngFrames;

// frames.raw, palettes.raw, capture.json, audio.wav, midi.wav, opl.vgm,
// midi.mid and frame-NNNNNN.png.
bool isCaptureFileName(const std::string& name);

// Throws OutputError if an entry of the folder under a capture's name is
// something a file cannot replace.
void checkCaptureNames(const files::OutputFolder& folder);

// Publishes the closed files, png's pictures (when given) and then json.
void publishCapture(const files::OutputFolder& folder, const std::vector<files::AtomicFile*>& files,
                    PngFrames* png, files::AtomicFile& json);

} // namespace host::capture
