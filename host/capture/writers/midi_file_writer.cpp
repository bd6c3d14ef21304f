// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/midi_file_writer.h"

#include "host/capture/writers/little_endian.h"
#include "host/files/output_error.h"
#include "host/sound/midi/midi_bytes.h"

#include <cstring>

namespace host::capture {

namespace {

// A variable-length quantity: 7 bits a byte, most significant first.
std::size_t putVarLen(uint8_t* out, uint32_t value) {
    // Five groups of 7 bits make 35, enough for any 32-bit value.
    uint8_t groups[5];
    std::size_t n = 0;
    // Splits from the low end, so the groups come out backwards; testing at the end lets 0 still
    // yield one byte.
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Reverses the groups and sets the top bit on each byte but the last: 200 splits into 48h,
        // 01h and is stored as 81h 48h.
        out[i] = groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0);
    }
    return n;
}

} // namespace

// The track length starts as 0 and is patched by close(), when the size is known.
MidiFileWriter::MidiFileWriter(const files::OutputFolder& folder) : file_(folder, "midi.mid") {
    uint8_t head[HEADER_BYTES + TRACK_HEADER_BYTES] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    head[12] = static_cast<uint8_t>(UNITS_PER_QUARTER >> 8);
    head[13] = static_cast<uint8_t>(UNITS_PER_QUARTER);
    file_.write(head, sizeof head);
    // The tempo is a 24-bit big-endian number: 1,000,000 is 0F4240h, stored as 0F 42 40.
    const uint8_t tempo[] = {0xFF,
                             0x51,
                             0x03,
                             static_cast<uint8_t>(MICROSECONDS_PER_QUARTER >> 16),
                             static_cast<uint8_t>(MICROSECONDS_PER_QUARTER >> 8),
                             static_cast<uint8_t>(MICROSECONDS_PER_QUARTER)};
    event(0, tempo, sizeof tempo);
}

// Writes the units since the previous event, which must precede each event in a track. Ticks may
// repeat (delta 0) but must not go backwards, as the subtraction is unsigned.
void MidiFileWriter::delta(uint64_t tick) {
    uint8_t bytes[5];
    const uint64_t units = tick - lastTick_;
    // 28 bits, or four 7-bit groups, is the longest quantity a MIDI file allows.
    if (units > 0x0FFFFFFF) {
        throw files::OutputError("cannot write " + file_.path().string() +
                                 ": a pause between MIDI messages is too long for a MIDI file");
    }
    file_.write(bytes, putVarLen(bytes, static_cast<uint32_t>(units)));
    lastTick_ = tick;
}

void MidiFileWriter::event(uint64_t tick, const uint8_t* bytes, std::size_t count) {
    delta(tick);
    file_.write(bytes, count);
}

void MidiFileWriter::message(uint64_t tick, sound::MidiMessage message) {
    if (message.empty()) {
        return;
    }
    const uint8_t status = message[0];
    if (status == sound::midi::SYSTEM_EXCLUSIVE) {
        // F0h, the length, then the rest with its F7h.
        uint8_t head[6] = {sound::midi::SYSTEM_EXCLUSIVE};
        // The length leaves out F0h but counts F7h: a message of 6 bytes gets length 5.
        const std::size_t n = 1 + putVarLen(head + 1, static_cast<uint32_t>(message.size() - 1));
        event(tick, head, n);
        // Written directly, not through event(), because a second delta here would split the
        // message.
        file_.write(message.data() + 1, message.size() - 1);
    } else if (status < sound::midi::SYSTEM_EXCLUSIVE) {
        event(tick, message.data(), message.size());
    }
}

void MidiFileWriter::close(uint64_t ticks) {
    const uint8_t endOfTrack[] = {0xFF, 0x2F, 0x00};
    // An end before the last event is moved up to it, so that delta() does not wrap.
    event(ticks < lastTick_ ? lastTick_ : ticks, endOfTrack, sizeof endOfTrack);
    // The length field counts neither the file header nor the track's own 8 bytes.
    const uint64_t trackBytes = file_.size() - HEADER_BYTES - TRACK_HEADER_BYTES;
    if (trackBytes > UINT32_MAX) {
        throw files::OutputError("cannot write " + file_.path().string() +
                                 ": the track is too long for a MIDI file");
    }
    uint8_t length[4];
    putBe32(length, static_cast<uint32_t>(trackBytes));
    // Skips the four letters "MTrk", so the length lands at byte 18. This must come before
    // file_.close(), whose fsync then covers it.
    file_.writeAt(HEADER_BYTES + 4, length, sizeof length);
    file_.close();
}

} // namespace host::capture
