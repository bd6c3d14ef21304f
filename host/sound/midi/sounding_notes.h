// SPDX-License-Identifier: GPL-2.0-or-later
// Which notes a MIDI stream has left sounding, from its whole messages, so
// a pause can silence them at the port and strike them again on resuming.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

class SoundingNotes {
  public:
    using Send = std::function<void(const uint8_t* bytes, std::size_t count)>;

    // One whole message as it went to the port.
    void sent(const uint8_t* bytes, std::size_t count);

    // A note-off for every note sounding, then All Notes Off on all 16
    // channels, for synthesizers that missed one; the notes stay known.
    void silence(const Send& send) const;
    // The sounding notes struck again, as they were struck.
    void strikeAgain(const Send& send) const;

    std::size_t count() const;

  private:
    // Velocity of each channel's sounding notes, 0 for none.
    std::array<std::array<uint8_t, 128>, 16> velocity_{};
};
