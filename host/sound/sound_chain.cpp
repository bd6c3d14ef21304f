// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/sound_chain.h"

bool setUpSound(const Options& options, uint32_t rateHz, SoundSetup& setup, std::string& error,
                const std::string& defaultSoundfont) {
    setup = SoundSetup{};
    setup.sound = options.sound;
    if (!soundHasMidi(options.sound)) {
        return true;
    }
    const bool chosen = !options.soundfont.empty();
    std::string reason;
    setup.synth = MidiSynth::open(chosen ? options.soundfont : defaultSoundfont, rateHz, reason);
    if (setup.synth) {
        return true;
    }
    if (chosen) {
        error = reason;
        return false;
    }
    setup.sound = Sound::Fm;
    setup.warning = "show: " + reason +
                    "; the MIDI part stays unheard, the FM chip plays (install "
                    "fluid-soundfont-gm or give --soundfont FILE)";
    return true;
}
