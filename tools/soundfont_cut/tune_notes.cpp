// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/soundfont_cut/tune_notes.h"

#include "host/midi_messages.h"
#include "music/music.h"
#include "platform/machine.h"

#include <array>

namespace {

// Three passes of the tune, at the show's 60 ticks a second.
constexpr int TICKS = 30000;

class NoteRecorder : public platform::MidiSink {
  public:
    explicit NoteRecorder(PlayedNotes& notes)
        : notes_(notes),
          messages_([this](const uint8_t* bytes, std::size_t count) { message(bytes, count); }) {}
    void midiByte(uint8_t byte) override { messages_.byte(byte); }

  private:
    void message(const uint8_t* bytes, std::size_t count) {
        const int channel = bytes[0] & 0x0F;
        switch (bytes[0] & 0xF0) {
        case 0xC0:
            if (count > 1) {
                programs_[channel] = bytes[1];
            }
            break;
        case 0x90:
            if (count > 2 && bytes[2] != 0) {
                notes_[programs_[channel]].insert({bytes[1], bytes[2]});
            }
            break;
        default:
            break;
        }
    }

    PlayedNotes& notes_;
    MidiMessages messages_;
    std::array<uint16_t, 16> programs_{};
};

} // namespace

PlayedNotes tuneNotes() {
    PlayedNotes notes;
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    NoteRecorder recorder(notes);
    machine.mpu().setSink(&recorder);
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
