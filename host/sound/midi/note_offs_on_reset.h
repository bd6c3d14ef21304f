// SPDX-License-Identifier: GPL-2.0-or-later
// Ends the notes a System Reset would leave hanging. The show ends its tune
// by sending System Reset (FFh), which many synthesizers ignore and a MIDI
// file cannot hold, so the notes still sounding would sound on. This sink
// passes the messages through and keeps the record of the notes sounding;
// before it passes a System Reset on, it sends a note-off for each of them
// (channel by channel, lowest note first, release velocity 7Fh as the show's
// own note-offs have). Allocates nothing.
#pragma once

#include "host/sound/midi/midi_message.h"
#include "host/sound/midi/sounding_notes.h"

namespace host::sound {

class NoteOffsOnReset : public MessageSink {
  public:
    explicit NoteOffsOnReset(MessageSink& out) : out_(out) {}

    void midiMessage(MidiMessage message) override;

    // The notes sounding now, as the messages so far left them.
    const SoundingNotes& sounding() const { return sounding_; }

  private:
    MessageSink& out_;
    SoundingNotes sounding_;
};

} // namespace host::sound
