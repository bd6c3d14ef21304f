// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/sounding_notes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps every message sent through it as a copy of its own. send captures this Port's address, so
// use a Port where it was made: a copy's send would still record into the first one.
struct Port {
    std::vector<Bytes> messages;
    SoundingNotes::Send send = [this](const uint8_t* b, std::size_t n) {
        messages.emplace_back(b, b + n);
    };
};

void feed(SoundingNotes& notes, const std::vector<Bytes>& messages) {
    for (const Bytes& m : messages) {
        notes.sent(m.data(), m.size());
    }
}

} // namespace

TEST(SoundingNotes, PauseSilencesWhatSoundsAndResumeStrikesItAgain) {
    SoundingNotes notes;
    feed(notes, {{0xC0, 5}, // a program change is no note
                 {0x90, 60, 127},
                 {0x91, 64, 100}, // two notes on
                 {0x92, 67, 127},
                 {0x82, 67, 64}, // one on and off again
                 {0x93, 70, 127},
                 {0x93, 70, 0}, // note-on at velocity 0 is an off
                 {0x90, 62, 127}});
    // Left on are keys 60 and 62 on channel 0 and 64 on channel 1.
    EXPECT_EQ(notes.count(), 3u);
    Port pause;
    notes.silence(pause.send);
    // One note-off per sounding note, then All Notes Off (controller 123) on each of the 16
    // channels.
    ASSERT_EQ(pause.messages.size(), 3u + 16u);
    EXPECT_EQ(pause.messages[0], (Bytes{0x80, 60, 0x40}));
    // Channel order, not striking order: 62 was struck after 64 but goes off before it.
    EXPECT_EQ(pause.messages[1], (Bytes{0x80, 62, 0x40}));
    EXPECT_EQ(pause.messages[2], (Bytes{0x81, 64, 0x40}));
    for (uint8_t c = 0; c < 16; ++c) {
        EXPECT_EQ(pause.messages[3 + c], (Bytes{uint8_t(0xB0 | c), 123, 0}));
    }
    Port resume;
    // silence must not forget the notes, since their keys and velocities are needed here.
    notes.strikeAgain(resume.send);
    EXPECT_EQ(resume.messages,
              (std::vector<Bytes>{{0x90, 60, 127}, {0x90, 62, 127}, {0x91, 64, 100}}));
}

TEST(SoundingNotes, SystemResetAndAllNotesOffEndNotes) {
    SoundingNotes notes;
    feed(notes, {{0x90, 60, 127}, {0x91, 61, 127}, {0xB1, 123, 0}});
    // Controller 123 on channel 1 ends only that channel's note.
    EXPECT_EQ(notes.count(), 1u);
    feed(notes, {{0xFF}});
    EXPECT_EQ(notes.count(), 0u);
    Port resume;
    notes.strikeAgain(resume.send);
    EXPECT_TRUE(resume.messages.empty());
}
