// SPDX-License-Identifier: GPL-2.0-or-later
// Which notes a MIDI stream has left sounding, and at what velocity, kept
// from its whole messages: the one record of them, for the note-offs a
// System Reset needs and for a pause that silences a MIDI port and strikes
// the notes again on resuming. Allocates nothing.
#pragma once

#include "host/sound/midi/midi_message.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace host::sound {

class SoundingNotes {
  public:
    // One whole message as it was sent.
    void sent(MidiMessage message);

    // A note-off at releaseVelocity for every note sounding, channel by
    // channel, lowest note first; the notes stay known.
    void endAll(MessageSink& out, uint8_t releaseVelocity) const;
    // endAll, then All Notes Off on all 16 channels, for synthesizers that
    // missed one (a pause).
    void silence(MessageSink& out) const;
    // The sounding notes struck again, as they were struck.
    void strikeAgain(MessageSink& out) const;

    std::size_t count() const;

  private:
    // Velocity of each channel's sounding notes, 0 for none.
    std::array<std::array<uint8_t, 128>, 16> velocity_{};
};

} // namespace host::sound
