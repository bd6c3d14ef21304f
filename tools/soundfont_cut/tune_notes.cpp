// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/soundfont_cut/tune_notes.h"

#include "host/sound/midi/midi_cutter.h"
#include "music/music.h"
#include "platform/machine.h"

#include <array>

namespace {

// Three passes of the tune, at the show's 60 ticks a second.
constexpr int TICKS = 30000;

// The programs each channel is set to, and every note-on by program.
class NoteRecorder : public host::sound::MessageSink {
  public:
    explicit NoteRecorder(PlayedNotes& notes) : notes_(notes) {}

    void midiMessage(host::sound::MidiMessage m) override {
        const int channel = m[0] & 0x0F;
        switch (m[0] & 0xF0) {
        case 0xC0:
            if (m.size() > 1) {
                programs_[channel] = m[1];
            }
            break;
        case 0x90:
            if (m.size() > 2 && m[2] != 0) {
                notes_[programs_[channel]].insert({m[1], m[2]});
            }
            break;
        default:
            break;
        }
    }

  private:
    PlayedNotes& notes_;
    std::array<uint16_t, 16> programs_{};
};

} // namespace

PlayedNotes tuneNotes() {
    PlayedNotes notes;
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    NoteRecorder recorder(notes);
    host::sound::MidiCutter cutter(recorder);
    machine.mpu().setSink(&cutter);
    forgetMusicState();
    // As the show starts: reset and instruments before the first tick.
    musicReset();
    loadInstruments();
    for (int tick = 0; tick < TICKS; ++tick) {
        musicTick();
    }
    machine.mpu().setSink(nullptr);
    return notes;
}
