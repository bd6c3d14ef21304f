// SPDX-License-Identifier: GPL-2.0-or-later
// The song's readable notation, parsed: instruments, voices and their notes
// in ticks, each note with the line it came from. The notation is described
// in README.md.
#pragma once

#include "music/song_format.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace songc {

// A message about one line of the source (line 0: the file as a whole).
struct Diagnostic {
    int line;
    std::string message;
};

// One event of a voice: a note, or a key-off when keyOff is set.
struct VoiceEvent {
    uint32_t tick; // from the start of the pass
    bool keyOff;
    uint8_t note;
    int line;
};

// A monophonic line of the tune on one FM/MIDI channel.
struct Voice {
    std::string name;
    int line = 0;
    uint8_t track = 0;
    uint8_t channel = 0;
    uint8_t instrument = 0; // named by the voice's first note; 0 = the channel keeps its own
    std::vector<VoiceEvent> events;
    uint32_t ticks = 0;    // how far the voice has got
    uint32_t barsDone = 0; // complete bars so far
    int lastLine = 0;
};

struct SongSource {
    std::string fileName;
    std::array<Instrument, SONG_INSTRUMENTS> instruments{};
    std::array<uint8_t, SONG_INSTRUMENTS> programs{};
    std::array<int, SONG_INSTRUMENTS> instrumentLines{}; // 0 = not given
    uint32_t sixteenthTicks = 0;
    uint32_t barTicks = 0;
    std::map<uint32_t, uint32_t> longBars; // bar number -> its ticks
    std::vector<Voice> voices;
    uint32_t passTicks = 0; // where every voice ends
    uint32_t bars = 0;

    uint32_t ticksOfBar(uint32_t bar) const;
    // The tick where bar (1-based) begins.
    uint32_t barStart(uint32_t bar) const;
};

// Parses text; false when diagnostics were added.
bool parseSong(const std::string& text, const std::string& fileName, SongSource& song,
               std::vector<Diagnostic>& diagnostics);

// "C4" is 60 (A4 = 69, the note of 440 Hz); -1 when text names no note.
int noteNumber(const std::string& text);
std::string noteName(int number);

} // namespace songc
