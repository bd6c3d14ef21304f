// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/version.h"

#include "host/sound/midi_synth.h"

#include <SDL.h>
#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <png.h>
#include <rtmidi/RtMidi.h>

#include <cstdio>

namespace host {

namespace {

std::string sdlVersion() {
    SDL_version running{};
    // SDL_GetVersion asks the library loaded at run time, while the SDL_VERSION macro below fills
    // in the headers' version at compile time; the two can differ when the shared library is
    // replaced.
    SDL_GetVersion(&running);
    SDL_version built{};
    SDL_VERSION(&built);
    char text[96];
    std::snprintf(text, sizeof text, "%d.%d.%d (built with %d.%d.%d)", running.major, running.minor,
                  running.patch, built.major, built.minor, built.patch);
    return text;
}

} // namespace

std::string versionText() {
    std::string text = "show " SHOW_VERSION "\n";
    text += "  SDL2 " + sdlVersion() + "\n";
    text += "  RtMidi " + RtMidi::getVersion() + "\n";
    text += std::string("  ALSA library ") + snd_asoundlib_version() + "\n";
    // libpng does not use the pointer to answer this, so no png structure has to be made first.
    text += std::string("  libpng ") + png_get_libpng_ver(nullptr) + "\n";
    // The emulator library has no call that reports its version: the one
    // built against, which the package's dependency pins.
    text += "  AdPlug " SHOW_ADPLUG_VERSION " (its Nuked OPL3 emulator, CNemuopl)\n";
    // The std::string comes first so that + joins text; two plain char pointers cannot be added.
    // The path shown is the built-in default, whatever --soundfont says.
    text += std::string("  FluidSynth ") + fluid_version_str() +
            " (the built-in synthesizer; default SoundFont " + sound::DEFAULT_SOUNDFONT + ")\n";
    text += "  ffmpeg for --video: run as a separate program when asked for\n";
    text += "License GPL-2.0-or-later: this is free software; you may change and share it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n";
    return text;
}

} // namespace host
