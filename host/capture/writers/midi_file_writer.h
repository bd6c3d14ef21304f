// SPDX-License-Identifier: GPL-2.0-or-later
// midi.mid: a Standard MIDI File, format 0, one track, 60 units per quarter
// note at 1,000,000 us per quarter, so one unit is one tick. Each whole
// message the show sent is stored with its own status byte at the tick it
// was completed. System Reset (FFh) stands for a meta event in a file and is
// left out, as are the other system common and real-time messages, which a
// file cannot hold; System Exclusive is kept.
#pragma once

#include "host/files/atomic_file.h"
#include "host/sound/midi/midi_message.h"

#include <cstdint>
#include <filesystem>

namespace host::capture {

class MidiFileWriter {
  public:
    static constexpr uint16_t UNITS_PER_QUARTER = 60;
    static constexpr uint32_t MICROSECONDS_PER_QUARTER = 1000000;
    static constexpr uint32_t HEADER_BYTES = 14;
    static constexpr uint32_t TRACK_HEADER_BYTES = 8;

    explicit MidiFileWriter(const files::OutputFolder& folder);

    // A whole message completed during tick tick.
    void message(uint64_t tick, sound::MidiMessage message);

    // The run ended after ticks ticks: the track ends there.
    void close(uint64_t ticks);
    void publish() { file_.publish(); }
    files::AtomicFile& file() { return file_; }

  private:
    void event(uint64_t tick, const uint8_t* bytes, std::size_t count);
    void delta(uint64_t tick);

    files::AtomicFile file_;
    uint64_t lastTick_ = 0;
};

} // namespace host::capture
