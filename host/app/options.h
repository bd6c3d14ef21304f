// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: which host runs the show and how the stand-ins are set up.
#pragma once

#include "host/app/key_script.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::app {

// What the speakers play: the FM chip, the MIDI part through the built-in
// synthesizer, or both mixed.
enum class Sound { Fm, Midi, Both };

constexpr bool soundHasFm(Sound s) {
    return s != Sound::Midi;
}
constexpr bool soundHasMidi(Sound s) {
    return s != Sound::Fm;
}

struct Options {
    bool help = false;
    bool version = false;
    std::string captureDir;        // empty: the live host
    std::vector<ScriptedKey> keys; // capture only
    bool noAudio = false;
    std::string videoFile;   // capture only
    uint32_t videoScale = 0; // with --video: 320N x 240N; 0: the encoder's default
    int videoCrf = -1;       // with --video: x264's quality; -1: the encoder's default
    bool png = false;        // capture only
    std::string dataDir;     // empty: found as --help says
    uint32_t dosMemoryKiB = 640;
    bool noMidiDevice = false;
    Sound sound = Sound::Fm;
    std::string soundfont;  // empty: the default one
    std::string midiPort;   // live only; empty: a virtual port
    std::string recordKeys; // live only: where the run's keys are written as a key script
    bool fullscreen = false;
    int scale = 0;    // 0: the largest that fits the desktop
    bool crt = false; // live, or the look of --video
};

// Parses argv into options. On a bad command line returns false with a
// one-line reason in error.
bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error);

// The --help text.
std::string usageText();

} // namespace host::app
