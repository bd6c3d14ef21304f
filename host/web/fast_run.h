// SPDX-License-Identifier: GPL-2.0-or-later
// mode=fast: the show in virtual time, as the capture host runs it, with
// the bytes its files would hold digested on the way instead of written:
// frames.raw, palettes.raw, audio.wav's samples (the FM chip) and, with the
// MIDI part heard, midi.wav's (the synthesizer).
#pragma once

#include "host/app/stand_in_pc.h"
#include "host/sound/sound_chain.h"
#include "host/web/page_settings.h"

#include <cstdint>
#include <functional>
#include <string>

namespace host::web {

struct FastResult {
    int exitCode = 0;
    uint32_t frames = 0;
    uint64_t ticks = 0;
    // Lower-case hex SHA-256 of each file's bytes; midi empty without the
    // MIDI part.
    std::string framesSha256;
    std::string palettesSha256;
    std::string audioSha256;
    std::string midiSha256;
};

// Told at the start of every frame, with the frame's number and the machine
// holding the picture: the page takes its breath there.
using FrameWatch = std::function<void(uint32_t frame, platform::Machine& machine)>;

// Runs show once on a fresh machine whose font is in dataDir, its sound
// through chain (the FM chip always, as audio.wav has it, and the
// synthesizer when the chain has one).
FastResult runFast(const PageSettings& settings, const std::string& dataDir,
                   sound::SoundChain& chain, const app::ShowEntry& show, const FrameWatch& watch);

} // namespace host::web
