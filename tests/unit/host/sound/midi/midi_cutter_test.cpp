// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/midi_cutter.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a raw MIDI byte stream through the cutter one byte at a time and collects the messages it
// hands on, so that tests can compare lists of whole messages. Each call builds a new cutter, so
// no running status or half-read message carries over from one stream to the next.
std::vector<Bytes> cut(const Bytes& stream) {
    MessageRecorder out;
    sound::MidiCutter cutter(out);
    for (uint8_t b : stream) {
        cutter.midiByte(b);
    }
    return out.messages;
}

struct Case {
    const char* what;
    Bytes stream;
    std::vector<Bytes> messages;
};

} // namespace

TEST(MidiCutter, CutsTheStreamIntoWholeMessages) {
    // In the system common case 0xF3 takes the single data byte 5 and ends the running status of
    // 0x90, so the following 1 and 2 belong to nothing and vanish, while 0xF6 is whole by itself.
    const Case cases[] = {
        {"the show's reset, program change and notes",
         {0xFF, 0xC3, 0x05, 0x93, 0x3C, 0x7F, 0x83, 0x3C, 0x7F, 0x93, 0x40, 0x7F},
         {{0xFF}, {0xC3, 0x05}, {0x93, 0x3C, 0x7F}, {0x83, 0x3C, 0x7F}, {0x93, 0x40, 0x7F}}},
        {"running status",
         {0x90, 0x3C, 0x7F, 0x40, 0x7F, 0xC0, 1, 2},
         {{0x90, 0x3C, 0x7F}, {0x90, 0x40, 0x7F}, {0xC0, 1}, {0xC0, 2}}},
        {"real time inside a message", {0x90, 0x3C, 0xF8, 0x7F}, {{0xF8}, {0x90, 0x3C, 0x7F}}},
        {"data with no status is dropped", {0x3C, 0x7F, 0x80, 0x3C, 0x00}, {{0x80, 0x3C, 0x00}}},
        {"system common clears running status",
         {0x90, 1, 2, 0xF3, 5, 1, 2, 0xF6},
         {{0x90, 1, 2}, {0xF3, 5}, {0xF6}}},
        {"system exclusive",
         {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xB0, 7, 100},
         {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xB0, 7, 100}}},
        {"a system exclusive another status interrupts is dropped",
         {0xF0, 1, 2, 0x90, 3, 4},
         {{0x90, 3, 4}}},
        {"pitch bend and channel pressure", {0xE5, 0, 64, 0xD2, 9}, {{0xE5, 0, 64}, {0xD2, 9}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut(c.stream), c.messages) << c.what;
    }
}

TEST(MidiCutter, ASystemExclusiveTooLongToHoldIsDroppedWhole) {
    Bytes stream{0xF0};
    stream.insert(stream.end(), 300, 0x11);
    stream.push_back(0xF7);
    // The note after the overlong message must come out intact, and neither a shortened message
    // nor a lone 0xF7 may come before it.
    stream.insert(stream.end(), {0x91, 0x3C, 0x7F});
    EXPECT_EQ(cut(stream), (std::vector<Bytes>{{0x91, 0x3C, 0x7F}}));
}
