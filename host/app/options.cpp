// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/options.h"

#include "host/app/command_line.h"
#include "host/app/video_container.h"
#include "host/app/window_keys.h"

namespace host::app {

namespace {

bool applyKeys(Options& options, const std::string& value, std::string& error) {
    return parseKeyScript(value, options.keys, error);
}

bool applySound(Options& options, const std::string& value, std::string& error) {
    if (value == "fm") {
        options.sound = Sound::Fm;
    } else if (value == "midi") {
        options.sound = Sound::Midi;
    } else if (value == "both") {
        options.sound = Sound::Both;
    } else {
        error = "--sound wants fm, midi or both, not \"" + value + "\"";
        return false;
    }
    return true;
}

// A file of a container that holds the video, found wrong before any work.
bool applyVideo(Options& options, const std::string& value, std::string& error) {
    if (value.empty()) {
        error = "--video needs a file name";
        return false;
    }
    if (videoMuxer(value) == nullptr) {
        error =
            std::string("--video writes ") + videoExtensions() + " files, not \"" + value + "\"";
        return false;
    }
    options.videoFile = value;
    return true;
}

// Every option of show, in the order --help lists them.
const cli::Option<Options> OPTIONS[] = {
    {"--capture", nullptr, "DIR", "render the whole show to files in DIR, in virtual time",
     cli::text(&Options::captureDir, "--capture")},
    {"--keys", nullptr, "F:KEY,...|@FILE",
     "scripted key events for --capture: a frame and a hex scan code or a key's name (120:39, "
     "120:space, 121:space-up), or those of FILE",
     applyKeys},
    {"--no-audio", nullptr, nullptr, "leave out audio.wav and the FM emulator",
     cli::flag(&Options::noAudio)},
    {"--video", nullptr, "FILE", "a video with sound too: .mp4, .mkv, ... (needs ffmpeg)",
     applyVideo},
    {"--video-scale", nullptr, "N", "video size 320N x 240N, 1 to 8 (default 5: 1600x1200)",
     cli::number(&Options::videoScale, "--video-scale", 1u, 8u)},
    {"--video-crf", nullptr, "N", "video quality, 0 to 51, lower is better (default 18)",
     cli::number(&Options::videoCrf, "--video-crf", 0, 51)},
    {"--png", nullptr, nullptr, "also write every frame as a PNG", cli::flag(&Options::png)},
    {"--data", nullptr, "DIR", "the folder that holds 8x8.fnt (the show's current folder)",
     cli::text(&Options::dataDir, "--data")},
    {"--dos-memory", nullptr, "KIB", "conventional memory DOS offers for blocks (default 640)",
     cli::number(&Options::dosMemoryKiB, "--dos-memory", 1u, 1024u)},
    {"--sound", nullptr, "fm|midi|both",
     "what is heard: the FM chip (default), the MIDI part on the built-in synthesizer, or both",
     applySound},
    {"--soundfont", nullptr, "FILE", "the SoundFont of --sound midi|both (default: FluidR3_GM)",
     cli::text(&Options::soundfont, "--soundfont")},
    {"--no-midi-device", nullptr, nullptr, "the PC has no MIDI interface",
     cli::flag(&Options::noMidiDevice)},
    {"--midi-port", nullptr, "NAME", "send MIDI to this existing port instead of a virtual one",
     cli::text(&Options::midiPort, "--midi-port", true)},
    {"--record-keys", nullptr, "FILE",
     "write the live run's keys to FILE as a key script, for --capture DIR --keys @FILE",
     cli::text(&Options::recordKeys, "--record-keys")},
    {"--fullscreen", nullptr, nullptr, "start in full screen (Alt+Enter toggles)",
     cli::flag(&Options::fullscreen)},
    {"--scale", nullptr, "N", "window size as a whole multiple of 320x240 (1 to 16)",
     cli::number(&Options::scale, "--scale", 1, 16)},
    {"--crt", nullptr, nullptr,
     "the look of a VGA monitor, scanlines and all (Ctrl+F6 toggles; with --capture: the "
     "--video's look)",
     cli::flag(&Options::crt)},
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Options::help)},
    {"--version", nullptr, nullptr, "print the versions of show and its libraries and exit",
     cli::flag(&Options::version)},
};

} // namespace

bool parseCommandLine(int argc, const char* const* argv, Options& options, std::string& error) {
    options = Options{};
    std::vector<std::string> stray;
    if (!cli::parse<Options>(OPTIONS, argc, argv, options, stray, error)) {
        return false;
    }
    if (!stray.empty()) {
        error = "stray argument \"" + stray.front() + "\": show takes options only";
        return false;
    }
    if (options.videoFile.empty() && (options.videoScale != 0 || options.videoCrf >= 0)) {
        error = "--video-scale and --video-crf go with --video FILE";
        return false;
    }
    const bool capture = !options.captureDir.empty();
    if (options.noAudio && (options.sound != Sound::Fm || !options.soundfont.empty())) {
        error = "--sound and --soundfont choose what is heard; --no-audio leaves all sound out";
        return false;
    }
    if (!options.soundfont.empty() && !options.noAudio && !soundHasMidi(options.sound)) {
        error = "--soundfont FILE goes with --sound midi or both, which play the MIDI part "
                "through it";
        return false;
    }
    if (options.noMidiDevice && soundHasMidi(options.sound)) {
        error =
            "--sound midi or both plays the MIDI interface's part; --no-midi-device leaves it out";
        return false;
    }
    if (!capture && (!options.keys.empty() || options.png || !options.videoFile.empty())) {
        error = "--keys, --png and --video go with --capture DIR";
        return false;
    }
    if (capture && options.crt && options.videoFile.empty()) {
        error = "--crt with --capture is the look of --video FILE, which is missing";
        return false;
    }
    if (capture && !options.recordKeys.empty()) {
        error = "--record-keys records a live run; --capture plays keys with --keys @FILE";
        return false;
    }
    if (capture && (options.fullscreen || options.scale != 0 || !options.midiPort.empty())) {
        error = "--fullscreen, --scale and --midi-port are for the live show, not --capture";
        return false;
    }
    return true;
}

std::string usageText() {
    return "Usage: show [OPTION]...\n"
           "Plays the show in a window with its music, or renders it to files.\n"
           "Options take their value as --opt VALUE or --opt=VALUE.\n"
           "\n" +
           cli::optionLines<Options>(OPTIONS) + "\n" + windowKeysText() +
           "\n"
           "The font 8x8.fnt is read from --data DIR, else the current folder when it\n"
           "holds one, else the installed data folder, else a build tree's data/.\n"
           "\n"
           "Exit status: 0 show done or Esc, 1 not enough memory, 2 font missing or damaged,\n"
           "64 bad command line, 69 no display, 73 output failed (capture, video, help),\n"
           "129/130/131/143 stopped by SIGHUP/SIGINT/SIGQUIT/SIGTERM.\n";
}

} // namespace host::app
