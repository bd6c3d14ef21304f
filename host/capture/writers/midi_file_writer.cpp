// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/midi_file_writer.h"

#include "host/capture/writers/little_endian.h"
#include "host/files/output_error.h"

#include <cstring>

namespace {

constexpr uint8_t SYSEX = 0xF0;
constexpr uint8_t END_OF_SYSEX = 0xF7;
constexpr uint8_t REAL_TIME = 0xF8;
// System common and undefined statuses that are dropped: their data bytes
// still have to be skipped.
constexpr uint8_t DROPPED = 0xF1;

// Data bytes that follow a status byte.
uint8_t dataBytes(uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 1;
    case 0xF0:
        return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
    default:
        return 2;
    }
}

// A variable-length quantity: 7 bits a byte, most significant first.
std::size_t putVarLen(uint8_t* out, uint32_t value) {
    uint8_t groups[5];
    std::size_t n = 0;
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0);
    }
    return n;
}

} // namespace

MidiFileWriter::MidiFileWriter(const OutputFolder& folder) : file_(folder, "midi.mid") {
    uint8_t head[HEADER_BYTES + TRACK_HEADER_BYTES] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    head[12] = static_cast<uint8_t>(UNITS_PER_QUARTER >> 8);
    head[13] = static_cast<uint8_t>(UNITS_PER_QUARTER);
    file_.write(head, sizeof head);
    const uint8_t tempo[] = {0xFF,
                             0x51,
                             0x03,
                             static_cast<uint8_t>(MICROSECONDS_PER_QUARTER >> 16),
                             static_cast<uint8_t>(MICROSECONDS_PER_QUARTER >> 8),
                             static_cast<uint8_t>(MICROSECONDS_PER_QUARTER)};
    event(0, tempo, sizeof tempo);
    sysex_.reserve(4096);
}

void MidiFileWriter::delta(uint64_t tick) {
    uint8_t bytes[5];
    const uint64_t units = tick - lastTick_;
    if (units > 0x0FFFFFFF) {
        throw OutputError("cannot write " + file_.path().string() +
                          ": a pause between MIDI messages is too long for a MIDI file");
    }
    file_.write(bytes, putVarLen(bytes, static_cast<uint32_t>(units)));
    lastTick_ = tick;
}

void MidiFileWriter::event(uint64_t tick, const uint8_t* bytes, std::size_t count) {
    delta(tick);
    file_.write(bytes, count);
}

void MidiFileWriter::byte(uint64_t tick, uint8_t value) {
    if (value >= REAL_TIME) {
        return; // may come between any two bytes; never part of a message
    }
    if (status_ == SYSEX) {
        if (value < 0x80) {
            sysex_.push_back(value);
            return;
        }
        // F7 or any status ends it; a file keeps the F7.
        sysex_.push_back(END_OF_SYSEX);
        uint8_t head[6] = {SYSEX};
        const std::size_t n = 1 + putVarLen(head + 1, static_cast<uint32_t>(sysex_.size()));
        event(tick, head, n);
        file_.write(sysex_.data(), sysex_.size());
        sysex_.clear();
        status_ = 0;
        if (value == END_OF_SYSEX) {
            return;
        }
    }
    if (value >= 0x80) {
        have_ = 0;
        need_ = dataBytes(value);
        if (value == SYSEX) {
            status_ = SYSEX;
            runningStatus_ = 0;
        } else if (value >= DROPPED) {
            status_ = need_ > 0 ? DROPPED : 0;
            runningStatus_ = 0;
        } else {
            status_ = value;
            runningStatus_ = value;
        }
        return;
    }
    if (status_ == 0) {
        if (runningStatus_ == 0) {
            return; // a data byte with no message to belong to
        }
        status_ = runningStatus_;
        need_ = dataBytes(status_);
        have_ = 0;
    }
    data_[have_++] = value;
    if (have_ < need_) {
        return;
    }
    if (status_ != DROPPED) {
        const uint8_t message[3] = {status_, data_[0], data_[1]};
        event(tick, message, 1 + std::size_t{need_});
    }
    status_ = 0;
    have_ = 0;
}

void MidiFileWriter::close(uint64_t ticks) {
    const uint8_t endOfTrack[] = {0xFF, 0x2F, 0x00};
    event(ticks < lastTick_ ? lastTick_ : ticks, endOfTrack, sizeof endOfTrack);
    const uint64_t trackBytes = file_.size() - HEADER_BYTES - TRACK_HEADER_BYTES;
    if (trackBytes > UINT32_MAX) {
        throw OutputError("cannot write " + file_.path().string() +
                          ": the track is too long for a MIDI file");
    }
    uint8_t length[4];
    putBe32(length, static_cast<uint32_t>(trackBytes));
    file_.writeAt(HEADER_BYTES + 4, length, sizeof length);
    file_.close();
}
