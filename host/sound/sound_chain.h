// SPDX-License-Identifier: GPL-2.0-or-later
// The sound of a run, for every host, as the command line asks for it
// (--sound, --soundfont, --no-audio, --volume-fm, --volume-midi): the FM
// chip's emulator and the
// built-in synthesizer, and the one path the PC's two music devices feed
// them by. The MIDI interface's bytes are cut into whole messages here, once;
// the notes a System Reset would leave hanging are ended before it (the one
// record of sounding notes); then the messages go to the synthesizer and to
// what the host listens with (midi.mid, a MIDI port). The chip's writes go
// to the emulator and to the host's listener (opl.vgm).
//
// The sources take their input straight, as the live host plays them; a
// host that renders them elsewhere (the capture, on threads of its own)
// routes their input through its own sinks instead.
#pragma once

#include "host/app/options.h"
#include "host/sound/fm_chip.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi/midi_tee.h"
#include "host/sound/midi/note_offs_on_reset.h"
#include "host/sound/midi_synth.h"
#include "host/sound/part_levels.h"

#include <memory>
#include <string>

namespace host::sound {

class SoundChain {
  public:
    // The chain the options ask for, its sources at rateHz. nullptr and a
    // one-line error when a --soundfont FILE cannot be used (a bad command
    // line); a missing or refused default SoundFont leaves the FM chip
    // alone, and warning() says so.
    static std::unique_ptr<SoundChain>
    open(const app::Options& options, uint32_t rateHz, std::string& error,
         const std::string& defaultSoundfont = DEFAULT_SOUNDFONT);
    SoundChain(const SoundChain&) = delete;
    SoundChain& operator=(const SoundChain&) = delete;

    // What the speakers play.
    app::Sound heard() const { return heard_; }
    // One line for the user, or empty.
    const std::string& warning() const { return warning_; }
    // The FM chip's emulator, unless --no-audio leaves sound out.
    FmChip* fm() { return fm_.get(); }
    // The built-in synthesizer, when the MIDI part is heard.
    MidiSynth* synth() { return synth_.get(); }
    // What is heard of each (or null): the source at its --volume level.
    SoundSource* fmSound() { return fmSound_.get(); }
    SoundSource* synthSound() { return synthSound_.get(); }

    // What the machine's OPL2 and MPU-401 write to.
    platform::OplSink& oplInput() { return opl_; }
    platform::MidiSink& midiInput() { return cutter_; }

    // The host's listeners: every chip write, every whole message (after
    // the mend). Either may be null.
    void setListeners(platform::OplSink* opl, MessageSink* midi);
    // The sources' inputs through these instead of straight (null: none).
    void routeSources(platform::OplSink* fm, MessageSink* synth);

    // The notes the show's messages leave sounding now.
    const SoundingNotes& sounding() const { return mend_.sounding(); }

  private:
    SoundChain() : mend_(messages_), cutter_(mend_) {}

    // Chip writes to the emulator's input and the listener.
    class OplFan : public platform::OplSink {
      public:
        void oplWrite(uint8_t reg, uint8_t value) override {
            if (source != nullptr) {
                source->oplWrite(reg, value);
            }
            if (listener != nullptr) {
                listener->oplWrite(reg, value);
            }
        }
        platform::OplSink* source = nullptr;
        platform::OplSink* listener = nullptr;
    };

    app::Sound heard_ = app::Sound::Fm;
    std::string warning_;
    std::unique_ptr<FmChip> fm_;
    std::unique_ptr<MidiSynth> synth_;
    std::unique_ptr<LevelledSource> fmSound_;
    std::unique_ptr<LevelledSource> synthSound_;
    OplFan opl_;
    MidiTee messages_; // the synthesizer's input, then the listener
    NoteOffsOnReset mend_;
    MidiCutter cutter_;
};

} // namespace host::sound
