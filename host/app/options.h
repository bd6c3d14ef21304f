// SPDX-License-Identifier: GPL-2.0-or-later
// The command line: which host runs the show and how the stand-ins are set up.
#pragma once

#include "host/app/key_script.h"

#include <cstdint>
#include <map>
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

// How the 320x200 picture is shaped in the window: stretched to the 4:3 of a
// VGA monitor, or square pixels (as a DOS screen grabbed to a file looks).
enum class Aspect { FourThree, Square };

// The sound card's rate unless --sample-rate says otherwise; a capture's
// files are always at it.
constexpr uint32_t DEFAULT_SAMPLE_RATE_HZ = 48000;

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
    // Each part's level as an amplitude factor (--volume-fm, --volume-midi):
    // 1 leaves every sample as it is rendered.
    double volumeFm = 1.0;
    double volumeMidi = 1.0;
    bool volumeFmGiven = false;
    bool volumeMidiGiven = false;
    bool fullscreen = false;
    int scale = 0;                     // 0: the largest that fits the desktop
    bool crt = false;                  // live, or the look of --video
    Aspect aspect = Aspect::FourThree; // live
    bool loop = false;                 // live: start again when the show ends
    std::string audioDevice;           // live; empty: the system's default
    uint32_t audioBufferFrames = 0;    // live: frames an audio callback; 0: the default
    uint32_t sampleRateHz = DEFAULT_SAMPLE_RATE_HZ; // live: the sound card's rate
    bool printConfig = false;
    bool keysHelp = false;
    bool listAudioDevices = false;
    bool listMidiPorts = false;
    // Where each setting in force came from, by its key ("scale"): the
    // settings file's line, or "the command line"; absent: the default.
    std::map<std::string, std::string> origin;
};

struct SettingsFile;

// Parses argv into options, over the settings file's when given. On a bad
// command line (or a bad line of the file) returns false with a one-line
// reason in error. The command line wins; a setting of the file that this
// run does not use (a live one with --capture, a SoundFont without --sound
// midi|both, a sound the command line's --no-audio leaves out) is dropped.
bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error,
                      const SettingsFile* settings = nullptr);

// --print-config: every setting in force, and where it came from.
std::string configText(const Options& options, const SettingsFile& settings);

// The --help text.
std::string usageText();

} // namespace host::app
