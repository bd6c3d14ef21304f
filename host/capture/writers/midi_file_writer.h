// SPDX-License-Identifier: GPL-2.0-or-later
// midi.mid: a Standard MIDI File, format 0, one track, 60 units per quarter
// note at 1,000,000 us per quarter, so one unit is one tick. The byte stream
// sent to the MPU-401 is cut into messages by their status bytes; each
// message is stored with its own status byte at the tick it was completed.
// System Reset (FFh) stands for a meta event in a file and is left out, as
// are the other system common and real-time messages, which a file cannot
// hold; SysEx is kept.
#pragma once

#include "host/files/atomic_file.h"

#include <cstdint>
#include <filesystem>
#include <vector>

class MidiFileWriter {
  public:
    static constexpr uint16_t UNITS_PER_QUARTER = 60;
    static constexpr uint32_t MICROSECONDS_PER_QUARTER = 1000000;
    static constexpr uint32_t HEADER_BYTES = 14;
    static constexpr uint32_t TRACK_HEADER_BYTES = 8;

    explicit MidiFileWriter(const OutputFolder& folder);

    // A byte written to the interface's data port during tick tick.
    void byte(uint64_t tick, uint8_t value);

    // The run ended after ticks ticks: the track ends there.
    void close(uint64_t ticks);
    void publish() { file_.publish(); }
    AtomicFile& file() { return file_; }

  private:
    void event(uint64_t tick, const uint8_t* bytes, std::size_t count);
    void delta(uint64_t tick);

    AtomicFile file_;
    uint64_t lastTick_ = 0;
    // The message being collected.
    uint8_t status_ = 0;        // 0: none
    uint8_t runningStatus_ = 0; // the sender's, for data bytes without status
    uint8_t data_[2] = {};
    uint8_t have_ = 0;
    uint8_t need_ = 0;
    std::vector<uint8_t> sysex_;
};
