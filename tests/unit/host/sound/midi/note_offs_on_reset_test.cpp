// SPDX-License-Identifier: GPL-2.0-or-later
// The mend for System Reset, behind the cutter as the sound chain has it:
// every note still sounding gets its note-off just before the reset passes
// on; every other message passes through whole.
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi/note_offs_on_reset.h"
#include "tests/support/recorders.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

// Feeds raw streams through the cutter into the note-off stage and compares everything that comes
// out, byte for byte, with the expected stream. The stage remembers which notes are on from the
// messages passing through it, and at 0xFF it writes the missing note-offs before forwarding the
// reset.
TEST(NoteOffsOnReset, EndsEveryNoteStillSoundingJustBeforeTheReset) {
    using Bytes = std::vector<uint8_t>;
    const struct {
        const char* what;
        Bytes in;
        // Expected bytes are one flat run, so the place of each added note-off is checked too.
        // Notes struck as 70 and 50 on channel 5, then 90 on channel 1, end as 90, 50, 70.
        Bytes out;
    } cases[] = {
        {"nothing sounding", {0xFF}, {0xFF}},
        {"the show's way: each note-on after its channel's note-off",
         {0x90, 60, 0x7F, 0x80, 60, 0x7F, 0x90, 62, 0x7F, 0x93, 40, 0x7F, 0xFF},
         {0x90, 60, 0x7F, 0x80, 60, 0x7F, 0x90, 62, 0x7F, 0x93, 40, 0x7F, 0x80, 62, 0x7F, 0x83, 40,
          0x7F, 0xFF}},
        {"channel by channel, lowest note first",
         {0x95, 70, 0x7F, 0x95, 50, 0x7F, 0x91, 90, 0x7F, 0xFF},
         {0x95, 70, 0x7F, 0x95, 50, 0x7F, 0x91, 90, 0x7F, 0x81, 90, 0x7F, 0x85, 50, 0x7F, 0x85, 70,
          0x7F, 0xFF}},
        {"a note-on of velocity 0 is a note-off",
         {0x90, 60, 0x7F, 0x90, 60, 0x00, 0xFF},
         {0x90, 60, 0x7F, 0x90, 60, 0x00, 0xFF}},
        {"running status, each message with its own status after the cut",
         {0x92, 60, 0x7F, 61, 0x7F, 0xFF},
         {0x92, 60, 0x7F, 0x92, 61, 0x7F, 0x82, 60, 0x7F, 0x82, 61, 0x7F, 0xFF}},
        {"other messages pass and hold no notes",
         {0xC0, 5, 0xB0, 7, 100, 0xF0, 0x7E, 0x10, 0xF7, 0xFF},
         {0xC0, 5, 0xB0, 7, 100, 0xF0, 0x7E, 0x10, 0xF7, 0xFF}},
        {"a reset ends them once",
         {0x90, 60, 0x7F, 0xFF, 0xFF},
         {0x90, 60, 0x7F, 0x80, 60, 0x7F, 0xFF, 0xFF}},
        {"a timing clock inside a note-on comes first and leaves it whole",
         {0x90, 60, 0xF8, 0x7F, 0xFF},
         {0xF8, 0x90, 60, 0x7F, 0x80, 60, 0x7F, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder out;
        sound::NoteOffsOnReset mend(out);
        // The chain is built from its far end back, because each stage is given the one it writes
        // to.
        sound::MidiCutter cutter(mend);
        for (uint8_t b : c.in) {
            cutter.midiByte(b);
        }
        EXPECT_EQ(out.bytes, c.out);
        // Every case ends in a reset, so no note may still be held, or a later reset would end it
        // again.
        EXPECT_EQ(mend.sounding().count(), 0u);
    }
}
