// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songc/song_compiler.h"

#include <algorithm>

namespace songc {

namespace {

// Lays a parsed song out as one block of bytes: instrument records, program numbers, one event
// stream per track, then the track table. compileSong gathers a track's voices, sorts their events
// by time and turns the gaps between them into delay events through splitGap. StreamWriter appends
// to the song's byte, line and tick lists in step, so each byte keeps its source line and tick. A
// gap that cannot be written is added to the diagnostics and the work goes on, so one run can
// report several.
constexpr uint8_t FIRST_NOTE_VELOCITY = 0xFE;

// The tune's delays: 10, 20, 45, 55 and 80 ticks short, 160 and 1,280 long.
constexpr uint32_t LONG_DELAYS[] = {1280, 160};
constexpr uint32_t EVEN_DELAYS[] = {80, 20, 10};

struct Event {
    uint32_t tick;
    std::size_t voice; // order of declaration: the order within a tick
    const VoiceEvent* source;
};

class StreamWriter {
  public:
    explicit StreamWriter(CompiledSong& song) : song_(song) {}

    void put(uint8_t byte, int line, uint32_t tick) {
        song_.bytes.push_back(byte);
        song_.lineOfByte.push_back(line);
        song_.tickOfByte.push_back(tick);
    }

    void delay(uint32_t ticks, int line, uint32_t tick) {
        // A delay is stored as its number of units less one, so ticks must be at least one unit or
        // the subtraction wraps. The parts from splitGap are never 0.
        const uint32_t steps = ticks / DELAY_UNIT - 1;
        if (steps < SHORT_DELAY_STEPS) {
            put(static_cast<uint8_t>(SHORT_DELAY_EVENT | steps), line, tick);
        } else {
            // High bits first: 300 steps put 1 in the event byte and 44 in the next, as 1 * 256 +
            // 44 = 300.
            put(static_cast<uint8_t>(LONG_DELAY_EVENT | steps >> 8), line, tick);
            put(static_cast<uint8_t>(steps & 0xFF), line, tick);
        }
    }

  private:
    CompiledSong& song_;
};

} // namespace

std::vector<uint32_t> splitGap(uint32_t ticks) {
    std::vector<uint32_t> parts;
    if (ticks % 10 == 5) {
        // One odd delay and the rest in tens.
        if (ticks == 45) {
            return {45};
        }
        if (ticks < 55) {
            return {};
        }
        // Taking 55 off leaves a multiple of ten: 215 becomes 55 + 160.
        parts.push_back(55);
        ticks -= 55;
    }
    // Gaps such as 7 or 12 cannot be made of the delays.
    if (ticks % 10 != 0) {
        return {};
    }
    for (uint32_t delay : LONG_DELAYS) {
        for (; ticks >= delay; ticks -= delay) {
            parts.push_back(delay);
        }
    }
    for (uint32_t delay : EVEN_DELAYS) {
        for (; ticks >= delay; ticks -= delay) {
            parts.push_back(delay);
        }
    }
    // The 55 went in first and has to find its place: 215 gives 160, 55.
    std::stable_sort(parts.begin(), parts.end(), std::greater<>());
    return parts;
}

bool compileSong(const SongSource& source, CompiledSong& song,
                 std::vector<Diagnostic>& diagnostics) {
    const std::size_t before = diagnostics.size();
    song = CompiledSong{};
    song.sourceName = source.fileName;
    StreamWriter out(song);

    for (std::size_t i = 0; i < SONG_INSTRUMENTS; ++i) {
        // The records are copied as they lie in memory, so the layout of Instrument is the layout
        // of the block.
        const auto* record = reinterpret_cast<const uint8_t*>(&source.instruments[i]);
        for (std::size_t b = 0; b < sizeof(Instrument); ++b) {
            out.put(record[b], source.instrumentLines[i], 0);
        }
    }
    for (std::size_t i = 0; i < SONG_INSTRUMENTS; ++i) {
        out.put(source.programs[i], source.instrumentLines[i], 0);
    }

    for (uint8_t track = 0; track < SONG_TRACKS; ++track) {
        song.trackStart[track] = static_cast<uint16_t>(song.bytes.size());
        std::vector<Event> events;
        int lastLine = 0;
        for (std::size_t v = 0; v < source.voices.size(); ++v) {
            const Voice& voice = source.voices[v];
            if (voice.track != track) {
                continue;
            }
            for (const VoiceEvent& event : voice.events) {
                events.push_back({event.tick, v, &event});
            }
            lastLine = std::max(lastLine, voice.lastLine);
        }
        // The stable sort keeps a voice's own events at one tick in the order they were given.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.voice < b.voice;
        });

        std::vector<bool> started(source.voices.size(), false);
        uint32_t now = 0;
        auto wait = [&](uint32_t until, int line) {
            if (until == now) {
                return;
            }
            const std::vector<uint32_t> parts = splitGap(until - now);
            if (parts.empty()) {
                diagnostics.push_back(
                    {line, "track " + std::to_string(track) + ": a gap of " +
                               std::to_string(until - now) + " ticks between events cannot be " +
                               "made of the delays 10, 20, 45, 55, 80, 160 and 1280"});
            }
            for (uint32_t part : parts) {
                out.delay(part, line, now);
                now += part;
            }
            // Changes something only after a gap that could not be written: time still moves on,
            // so the next gap is measured from the right tick.
            now = until;
        };
        for (const Event& event : events) {
            const Voice& voice = source.voices[event.voice];
            const VoiceEvent& note = *event.source;
            wait(event.tick, note.line);
            if (note.keyOff) {
                out.put(static_cast<uint8_t>(KEY_OFF_EVENT | voice.channel), note.line, now);
                continue;
            }
            // A voice's first note sets the level for all of its notes, and
            // names its instrument when it has one.
            const bool first = !started[event.voice];
            started[event.voice] = true;
            const uint8_t instrument = first ? voice.instrument : 0;
            // Channel in the high four bits, instrument in the low: channel 6 with instrument 1
            // gives 61h, and instrument 0 names none.
            out.put(static_cast<uint8_t>(voice.channel << 4 | instrument), note.line, now);
            out.put(static_cast<uint8_t>(note.note | (first ? NOTE_VELOCITY_FOLLOWS : 0)),
                    note.line, now);
            if (first) {
                out.put(FIRST_NOTE_VELOCITY, note.line, now);
            }
        }
        // Rests out the pass, so that the tracks all loop after the same number of ticks.
        wait(source.passTicks, lastLine);
        out.put(LOOP_EVENT, lastLine, now);
    }

    for (uint8_t track = 0; track < SONG_TRACKS; ++track) {
        const uint16_t start = song.trackStart[track];
        // Countdown, position and loop start, each written low byte first. The table comes last
        // because the starts are known only once the streams are written.
        const uint16_t fields[3] = {1, start, start};
        for (uint16_t field : fields) {
            out.put(static_cast<uint8_t>(field & 0xFF), 0, 0);
            out.put(static_cast<uint8_t>(field >> 8), 0, 0);
        }
    }
    if (song.bytes.size() > 0xFFFF) {
        diagnostics.push_back({0, "the song data block holds " + std::to_string(song.bytes.size()) +
                                      " bytes; its offsets are 16-bit"});
    }
    for (uint32_t bar = 1; bar <= source.bars; ++bar) {
        song.barStarts.push_back(source.barStart(bar));
    }
    // Diagnostics already in the list on entry do not count.
    return diagnostics.size() == before;
}

} // namespace songc
