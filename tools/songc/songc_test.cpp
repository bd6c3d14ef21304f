// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songc/song_compiler.h"
#include "tools/songc/song_rules.h"
#include "tools/songc/song_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace songc;

namespace {

// The smallest tune of the show's shape: every voice strikes one note, then
// rests; track 0 waits out its opening 8 bars first.
const char* const HEAD = R"(instrument 1 program 12   32 11 44 00 F8 F5 FF 7F 00 00 0E
instrument 2 program 117  02 02 22 00 F2 F5 13 43 00 00 0E
instrument 3 program 0    05 01 4E 00 DA F9 25 15 00 00 0A
instrument 4 program 32   11 01 8A 40 F1 F1 11 B3 00 00 01
sixteenth 10
meter 160
bar 61 lasts 195
)";
// Eight voices on four tracks, two to a track. The pattern after them is one bar of rest, which
// the body repeats with *N to fill out its 61 bars.
const char* const VOICES = R"(voice lead  track 0 channel 6 instrument 1
voice echo  track 0 channel 7 instrument 1
voice kick  track 1 channel 0 instrument 2
voice tom   track 1 channel 1
voice keys  track 2 channel 2
voice keys2 track 2 channel 5 instrument 3
voice bass  track 3 channel 3
voice bass2 track 3 channel 4 instrument 4
pattern rest | w r |
)";
// Each voice plays 61 bars: the lead and the echo 8 + 1 + 51 + 1, the others 1 + 59 + 1. The last
// bar is the long one, so a pass lasts 60 * 160 + 195 = 9795 ticks.
const char* const BODY = R"(lead  rest*8
lead  | q D5 E5 F5 G5 |
lead  rest*51 | 195 r |
echo  rest*8 | w A4 | rest*51 | 195 r |
kick  | w D2 | rest*59 | 195 r |
tom   | w A3 | rest*59 | 195 r |
keys  | w F4 | rest*59 | 195 r |
keys2 | w A4 | rest*59 | 195 r |
bass  | w D2 | rest*59 | 195 r |
bass2 | w D3 | rest*59 | 195 r |
)";

// Lines of the full text where the lead's notes and the echo stand.
constexpr int LEAD_NOTES_LINE = 18;
constexpr int ECHO_LINE = 20;

// Joins the parts in the order the parser needs, settings before voices and voices before bars. A
// test replaces one part and keeps the others as they are.
std::string song(std::string body = BODY, std::string voices = VOICES, std::string head = HEAD) {
    return head + voices + body;
}

// Changes the first match only. A missing match fails the test, because otherwise a case would go
// on with the unchanged tune.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string everywhere(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        // Steps over the text just put in, so a replacement that contains the searched words is
        // not found again without end.
        at += to.size();
    }
    return text;
}

struct Outcome {
    bool ok;
    std::vector<Diagnostic> diagnostics;
    CompiledSong compiled;
    std::string report;
};

// Runs the three stages in turn, and && stops at the first that fails. A test for a later rule
// therefore needs a tune that passes the earlier stages. What the stages not reached would have
// filled stays empty.
Outcome build(const std::string& text) {
    Outcome out;
    SongSource source;
    out.ok = parseSong(text, "song.txt", source, out.diagnostics) &&
             compileSong(source, out.compiled, out.diagnostics) &&
             checkSong(out.compiled, out.diagnostics, out.report);
    return out;
}

// The line must match exactly, but the words may stand anywhere in the message, so a test can
// quote just the part that matters.
bool mentions(const Outcome& out, int line, const std::string& words) {
    for (const Diagnostic& d : out.diagnostics) {
        if (d.line == line && d.message.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string listed(const Outcome& out) {
    std::string text;
    for (const Diagnostic& d : out.diagnostics) {
        text += std::to_string(d.line) + ": " + d.message + "\n";
    }
    return text;
}

} // namespace

TEST(SongNotation, NotesAreNamedAsMidiNumbers) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"C4", 60}, {"A4", 69}, {"C#5", 73}, {"Bb3", 58}, {"D2", 38}, {"D#6", 87}, {"Cb4", 59}};
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(noteNumber(name), number) << name;
    }
    // Each one breaks a single rule: a letter past G, no octave, a small letter, a sharp without
    // an octave, two octave digits, and an unknown accidental.
    for (const char* bad : {"H4", "C", "c4", "C#", "C44", "Cx4"}) {
        EXPECT_EQ(noteNumber(bad), -1) << bad;
    }
    EXPECT_EQ(noteName(73), "C#5");
}

TEST(SongCompiler, GapsSplitIntoTheTunesDelays) {
    // Each list adds up to its gap, as in 80 + 55 + 20 + 20 + 20 = 195, and an empty list means
    // that the gap cannot be made. The order counts as well: 65 must give 55 then 10, not 45 then
    // 20.
    const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> cases = {
        {10, {10}},
        {40, {20, 20}},
        {45, {45}},
        {55, {55}},
        {65, {55, 10}},
        {110, {80, 20, 10}},
        {195, {80, 55, 20, 20, 20}},
        {1280, {1280}},
        {1440, {1280, 160}},
        {5, {}},
        {35, {}},
        {37, {}},
    };
    for (const auto& [ticks, parts] : cases) {
        EXPECT_EQ(splitGap(ticks), parts) << ticks;
    }
}

TEST(SongCompiler, TheSmallestTuneCompilesToTheExpectedStreams) {
    const Outcome out = build(song());
    ASSERT_TRUE(out.ok) << listed(out);
    const std::vector<uint8_t>& b = out.compiled.bytes;
    const uint16_t track0 = out.compiled.trackStart[0];
    EXPECT_EQ(track0, TRACK_EVENTS_OFFSET);
    // Rest of 1,280 ticks; the first note names instrument 1 with velocity FEh;
    // quarters are two 20-tick delays; the echo's first note joins in the same tick.
    const std::vector<uint8_t> opening = {0xE0, 0xFF, 0x61, 0x80 | 74, 0xFE, 0x71, 0x80 | 69,
                                          0xFE, 0xD3, 0xD3, 0x60,      76,   0xD3, 0xD3};
    // A note's first byte holds the channel in its high half and the instrument in its low half:
    // 61h is channel 6 with instrument 1, and 60h names none. D5 is 74, and its top bit says that
    // a velocity byte follows.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + track0, b.begin() + track0 + opening.size()),
              opening);
    // Track 1: channel 0 names instrument 2, channel 1 names none.
    const uint16_t track1 = out.compiled.trackStart[1];
    EXPECT_EQ(b[track1], 0x02);
    // The kick's first event takes three bytes (channel and instrument, note, velocity), so the
    // tom's begins at offset 3.
    EXPECT_EQ(b[track1 + 3], 0x10);
    EXPECT_EQ(b[track1 - 1], LOOP_EVENT);
    // The track table: countdown 1, position = loopStart = the stream's start.
    const std::size_t table = b.size() - TRACK_TABLE_BYTES;
    // A track's record takes 6 bytes, so track 1 has bytes 6 to 11. Each of its three values is
    // stored with the low byte first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + table + 6, b.begin() + table + 12),
              (std::vector<uint8_t>{1, 0, uint8_t(track1 & 0xFF), uint8_t(track1 >> 8),
                                    uint8_t(track1 & 0xFF), uint8_t(track1 >> 8)}));
    EXPECT_NE(out.report.find("pass 9795 ticks"), std::string::npos) << out.report;
}

TEST(SongCompiler, ARollStrikesItsNoteEverySixteenth) {
    // The new bar still fills 160 ticks: 40 for the rolled D5, 30 for the rolled E5, 10 for F5 and
    // 80 for G5. At 10 ticks a stroke the rolls give 4 and 3 strokes.
    const Outcome out =
        build(song(replaced(BODY, "lead  | q D5 E5 F5 G5 |", "lead  | q D5~ e. E5~ s F5 h G5 |")));
    ASSERT_TRUE(out.ok) << listed(out);
    const std::vector<uint8_t>& b = out.compiled.bytes;
    const std::size_t at = out.compiled.trackStart[0] + 2; // past the opening rest
    // D5 four times (the first with instrument and velocity), E5 three times, F5, G5;
    // the echo's first note joins the first stroke.
    const std::vector<uint8_t> expected = {0x61, 0x80 | 74, 0xFE, 0x71, 0x80 | 69, 0xFE, 0xD1, 0x60,
                                           74,   0xD1,      0x60, 74,   0xD1,      0x60, 74,   0xD1,
                                           0x60, 76,        0xD1, 0x60, 76,        0xD1, 0x60, 76,
                                           0xD1, 0x60,      77,   0xD1, 0x60,      79};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + at, b.begin() + at + expected.size()), expected);
}

// Each tune has one fault put into it and must fail with the expected words. Where a case gives a
// line, the message must stand on that line; 0 accepts it on any line.
TEST(SongChecker, BrokenTunesNameTheLineAndTheRule) {
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* words;
    };
    const std::string lead = "lead  | q D5 E5 F5 G5 |";
    // Most replacements keep the bar at 160 ticks, as 35 + 125 and 45 + 115 do, and the opening
    // keeps its 8 bars. Otherwise the parser would complain about the bar's length and the rule
    // being tested might not be reached.
    const std::vector<Case> cases = {
        {"a note above the tune's range", song(replaced(BODY, lead, "lead  | q D5 E5 F5 G6 |")),
         LEAD_NOTES_LINE, "notes lie between 37 and 87"},
        {"a note below the player's range", song(replaced(BODY, lead, "lead  | q D5 E5 F5 C0 |")),
         LEAD_NOTES_LINE, "note numbers lie in 13-108"},
        {"a bar one eighth short", song(replaced(BODY, lead, "lead  | q D5 E5 F5 e G5 |")),
         LEAD_NOTES_LINE, "bar 9 of voice lead lasts 140 ticks, not 160"},
        {"a gap no delays can make", song(replaced(BODY, lead, "lead  | 35 D5 125 E5 |")),
         LEAD_NOTES_LINE, "a gap of 35 ticks"},
        {"a key-off", song(replaced(BODY, lead, "lead  | q D5 x F5 G5 |")), LEAD_NOTES_LINE,
         "no key-off events"},
        {"a roll of part of a sixteenth", song(replaced(BODY, lead, "lead  | 45 D5~ 115 E5 |")),
         LEAD_NOTES_LINE, "a roll lasts whole sixteenths"},
        {"a note in track 0's opening rest",
         song(replaced(BODY, "lead  rest*8", "lead  | w D5 | rest*7")), 17, "rest of 1280 ticks"},
        // Without the long last bar; the loop byte stands on track 0's last line.
        {"a pass of the wrong length",
         song(everywhere(BODY, "195 r", "w r"), VOICES, replaced(HEAD, "bar 61 lasts 195\n", "")),
         ECHO_LINE - 1, "track 0's pass lasts 9760 ticks"},
        {"a channel outside the track's own",
         song(BODY, replaced(VOICES, "track 0 channel 7", "track 0 channel 8")), ECHO_LINE,
         "track 0 plays on channel 8"},
        {"an instrument named where the channel keeps its own",
         song(BODY, replaced(VOICES, "channel 1\n", "channel 1 instrument 2\n")), 0,
         "names instrument 2 on channel 1"},
        {"an instrument the table lacks",
         song(BODY, replaced(VOICES, "channel 4 instrument 4", "channel 4 instrument 5")), 15,
         "instrument 5 is not in the table"},
        {"a voice that falls behind at a section",
         song(replaced(BODY, lead, "section two bar 9\n" + lead)), LEAD_NOTES_LINE,
         "section two begins at bar 9, but voice echo is at bar 1"},
    };
    for (const Case& c : cases) {
        const Outcome out = build(c.text);
        EXPECT_FALSE(out.ok) << c.what;
        if (c.line > 0) {
            EXPECT_TRUE(mentions(out, c.line, c.words)) << c.what << "\n" << listed(out);
        } else {
            bool found = false;
            for (const Diagnostic& d : out.diagnostics) {
                found = found || d.message.find(c.words) != std::string::npos;
            }
            EXPECT_TRUE(found) << c.what << "\n" << listed(out);
        }
    }
}

TEST(SongChecker, DamagedBlocksBreakThePlayersRules) {
    // The undamaged block has to pass first; if it did not, the failures below would prove nothing
    // about the changed byte.
    const Outcome good = build(song());
    ASSERT_TRUE(good.ok) << listed(good);
    const uint16_t track0 = good.compiled.trackStart[0];
    const uint16_t track1 = good.compiled.trackStart[1];
    const std::size_t table = good.compiled.bytes.size() - TRACK_TABLE_BYTES;

    // Each case overwrites the single byte at offset at with value, and words is part of the
    // message that must follow.
    struct Case {
        const char* what;
        std::size_t at;
        uint8_t value;
        const char* words;
    };
    // The u in 2u and 3u keeps the sums unsigned. A plain int sum of a variable would be a
    // narrowing conversion to size_t, which a braced list does not allow.
    const std::vector<Case> cases = {
        // Track 0's first note, 61h, naming instrument 5.
        {"an instrument past the table", track0 + 2u, 0x65, "instrument numbers name entries"},
        // Its note byte with velocity turned into a key-off of channel 9 and a note.
        {"a key-off of channel 9", track0 + 2u, 0x99, "key-off events name channels 0-8"},
        // Track 1's position moved onto the note byte of its first event.
        {"a pointer inside an event", table + 6 + 2, uint8_t((track1 + 1) & 0xFF),
         "point at the first byte of an event"},
        // Track 0's opening rest turned into the loop byte.
        {"a loop without a delay", track0, 0xFF, "holds a delay"},
        // The second note on channel 6 given a velocity byte would shift the
        // stream; instead the first note loses its velocity flag.
        {"a first note without a velocity", track0 + 3u, 74, "velocity FEh"},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so the damage of one does not carry over into the
        // next.
        CompiledSong damaged = good.compiled;
        damaged.bytes[c.at] = c.value;
        std::vector<Diagnostic> diagnostics;
        std::string report;
        EXPECT_FALSE(checkSong(damaged, diagnostics, report)) << c.what;
        bool found = false;
        for (const Diagnostic& d : diagnostics) {
            // One changed byte can break several rules, so the expected message may stand anywhere
            // among the diagnostics.
            found = found || d.message.find(c.words) != std::string::npos;
        }
        std::string text;
        for (const Diagnostic& d : diagnostics) {
            text += std::to_string(d.line) + ": " + d.message + "\n";
        }
        EXPECT_TRUE(found) << c.what << "\n" << text;
    }
}
