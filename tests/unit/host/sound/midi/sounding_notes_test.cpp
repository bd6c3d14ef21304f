// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/midi/sounding_notes.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

using Bytes = std::vector<uint8_t>;

// Tells the note tracker about messages as if they had just been sent to a synthesizer. The tests
// then read its count and have it write to a recorder: silence produces what a pause must send,
// and strikeAgain what a resume must send to bring the same notes back.
void feed(sound::SoundingNotes& notes, const std::vector<Bytes>& messages) {
    for (const Bytes& m : messages) {
        notes.sent(m);
    }
}

} // namespace

TEST(SoundingNotes, PauseSilencesWhatSoundsAndResumeStrikesItAgain) {
    sound::SoundingNotes notes;
    feed(notes, {{0xC0, 5}, // a program change is no note
                 {0x90, 60, 127},
                 {0x91, 64, 100}, // two notes on
                 {0x92, 67, 127},
                 {0x82, 67, 64}, // one on and off again
                 {0x93, 70, 127},
                 {0x93, 70, 0}, // note-on at velocity 0 is an off
                 {0x90, 62, 127}});
    // Left are 60 and 62 on channel 0 and 64 on channel 1; 67 and 70 were ended again.
    EXPECT_EQ(notes.count(), 3u);
    MessageRecorder pause;
    notes.silence(pause);
    ASSERT_EQ(pause.messages.size(), 3u + 16u);
    EXPECT_EQ(pause.messages[0], (Bytes{0x80, 60, 0x40}));
    EXPECT_EQ(pause.messages[1], (Bytes{0x80, 62, 0x40}));
    EXPECT_EQ(pause.messages[2], (Bytes{0x81, 64, 0x40}));
    for (uint8_t c = 0; c < 16; ++c) {
        // Controller 123, all notes off, follows on all 16 channels, including those with no
        // tracked note.
        EXPECT_EQ(pause.messages[3 + c], (Bytes{uint8_t(0xB0 | c), 123, 0}));
    }
    MessageRecorder resume;
    notes.strikeAgain(resume);
    // Silencing must not forget the notes, and each returns at its own velocity, such as 100 for
    // note 64.
    EXPECT_EQ(resume.messages,
              (std::vector<Bytes>{{0x90, 60, 127}, {0x90, 62, 127}, {0x91, 64, 100}}));
}

TEST(SoundingNotes, SystemResetAndAllNotesOffEndNotes) {
    sound::SoundingNotes notes;
    feed(notes, {{0x90, 60, 127}, {0x91, 61, 127}, {0xB1, 123, 0}});
    // Controller 123 on channel 1 ends 61 there and leaves 60 on channel 0 sounding.
    EXPECT_EQ(notes.count(), 1u);
    feed(notes, {{0xFF}});
    EXPECT_EQ(notes.count(), 0u);
    MessageRecorder resume;
    notes.strikeAgain(resume);
    EXPECT_TRUE(resume.messages.empty());
}
