// SPDX-License-Identifier: GPL-2.0-or-later
// midi.mid's byte stream: each message at its tick, and what a file cannot
// hold left out.
#include "host/capture/writers/midi_file_writer.h"
#include "host/files/output_folder.h"
#include "tests/support/capture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace host;

using Bytes = std::vector<uint8_t>;

namespace {

// Sends timed MIDI messages through the writer and parses the finished file, so the cases compare
// events and ticks, not raw bytes. The round trip is in midiOf: messages in tick order, then close
// with the end tick, then publish, and only then is midi.mid read under its name. It checks the
// fixed first and last events itself and returns those between.
struct TimedMessage {
    uint64_t tick;
    Bytes bytes;
};

std::vector<MidiEvent> midiOf(const std::vector<TimedMessage>& messages, uint64_t ticks) {
    TempDir dir;
    const files::OutputFolder folder(dir.path(), "write to");
    capture::MidiFileWriter writer(folder);
    for (const TimedMessage& m : messages) {
        writer.message(m.tick, m.bytes);
    }
    writer.close(ticks);
    writer.publish();
    // The tempo's three bytes, 0F 42 40, are 1,000,000 microseconds a quarter note.
    std::vector<MidiEvent> events = parseMidi(readBytes(dir.path() / "midi.mid")).events;
    // Leave out the tempo and the end of track every file has.
    EXPECT_EQ(events.front(), (MidiEvent{0, Bytes{0xFF, 0x51, 0x0F, 0x42, 0x40}}));
    // The end of track stands at the tick given to close, not at the last message's.
    EXPECT_EQ(events.back(), (MidiEvent{ticks, Bytes{0xFF, 0x2F}}));
    return {events.begin() + 1, events.end() - 1};
}

} // namespace

TEST(MidiFileWriter, StoresEachMessageAtItsTickAndLeavesOutWhatAFileCannotHold) {
    struct Case {
        const char* what;
        std::vector<TimedMessage> messages;
        std::vector<MidiEvent> events;
    };
    // A message left out must not shift those after it: the note at tick 1 stays there though a
    // reset and a clock byte before it are dropped. The pause of 20,000 takes three bytes as a
    // variable-length number, 81 9C 20.
    const std::vector<Case> cases = {
        {"note-off then note-on, as the show sends them",
         {{4, {0x80, 0x3C, 0x7F}}, {4, {0x90, 0x40, 0x7F}}},
         {{4, Bytes{0x80, 0x3C, 0x7F}}, {4, Bytes{0x90, 0x40, 0x7F}}}},
        {"program change and channel pressure have one data byte",
         {{0, {0xC3, 0x10}}, {2, {0xD3, 0x20}}},
         {{0, Bytes{0xC3, 0x10}}, {2, Bytes{0xD3, 0x20}}}},
        {"System Reset and the other real-time messages are left out",
         {{0, {0xFF}}, {1, {0xF8}}, {1, {0x90, 0x3C, 0x7F}}, {9, {0xFF}}},
         {{1, Bytes{0x90, 0x3C, 0x7F}}}},
        {"system common messages are left out",
         {{1, {0xF2, 0x01, 0x02}}, {1, {0xF6}}, {3, {0xB0, 0x07, 0x64}}},
         {{3, Bytes{0xB0, 0x07, 0x64}}}},
        {"SysEx keeps its bytes and its F7",
         {{6, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},
         {{6, Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}}},
        {"a long pause is one variable-length delta",
         {{0, {0xC0, 0x01}}, {20000, {0xC0, 0x02}}},
         {{0, Bytes{0xC0, 0x01}}, {20000, Bytes{0xC0, 0x02}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(midiOf(c.messages, 30000), c.events) << c.what;
    }
}
