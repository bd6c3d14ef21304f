// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/note_offs_on_reset.h"

#include "host/sound/midi/midi_bytes.h"

namespace host::sound {

namespace {
// Forwards every message to out_; before a lone System Reset it ends the recorded notes first,
// because sent() then wipes the record endAll() reads.
constexpr uint8_t RELEASE_VELOCITY = 0x7F;
} // namespace

void NoteOffsOnReset::midiMessage(MidiMessage message) {
    if (message.size() == 1 && message[0] == midi::SYSTEM_RESET) {
        sounding_.endAll(out_, RELEASE_VELOCITY);
    }
    sounding_.sent(message);
    out_.midiMessage(message);
}

} // namespace host::sound
