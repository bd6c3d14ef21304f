// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/sound_chain.h"

#include "music/song_data.h"

#include <filesystem>
#include <system_error>

namespace host::sound {

std::unique_ptr<SoundChain> SoundChain::open(const app::Options& options, uint32_t rateHz,
                                             std::string& error,
                                             const std::string& defaultSoundfont) {
    std::unique_ptr<SoundChain> chain(new SoundChain());
    chain->heard_ = options.sound;
    if (options.noAudio) {
        return chain;
    }
    chain->fm_ = std::make_unique<FmChip>(rateHz);
    if (app::soundHasMidi(options.sound)) {
        const bool chosen = !options.soundfont.empty();
        std::string reason;
        // Only the tune's programs: the MIDI stream the show sends chooses no
        // other, and the rest of a SoundFont would take 100 MB and more.
        chain->synth_ = MidiSynth::open(chosen ? options.soundfont : defaultSoundfont, rateHz,
                                        reason, songData.midiProgramTable);
        if (!chain->synth_ && chosen) {
            error = reason;
            return nullptr;
        }
        if (!chain->synth_) {
            // Installing the package helps only when its file is missing;
            // one that is there but refused (too little memory) is not cured so.
            std::error_code ignored;
            const bool missing = !std::filesystem::exists(defaultSoundfont, ignored);
            chain->heard_ = app::Sound::Fm;
            chain->warning_ = "show: " + reason +
                              "; the MIDI part stays unheard, the FM chip plays (" +
                              (missing ? "install fluid-soundfont-gm or give --soundfont FILE"
                                       : "give --soundfont FILE for another") +
                              ")";
        }
    }
    chain->fmSound_ = std::make_unique<LevelledSource>(*chain->fm_, PartLevel(options.volumeFm));
    if (chain->synth_) {
        chain->synthSound_ =
            std::make_unique<LevelledSource>(*chain->synth_, PartLevel(options.volumeMidi));
    }
    chain->routeSources(chain->fm_.get(), chain->synth_.get());
    return chain;
}

void SoundChain::setListeners(platform::OplSink* opl, MessageSink* midi) {
    opl_.listener = opl;
    messages_.set(messages_.first(), midi);
}

void SoundChain::routeSources(platform::OplSink* fm, MessageSink* synth) {
    opl_.source = fm;
    messages_.set(synth, messages_.second());
}

} // namespace host::sound
