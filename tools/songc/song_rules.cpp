// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songc/song_rules.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>

namespace songc {

namespace {

// The player's rules for any song.
const char* const RULE_LOOP_DELAY = "every stretch from loopStart to a loop event holds a delay";
// The rule texts open the matching diagnostics and, all but RULE_LAYOUT, are listed again in the
// report, so a change of wording shows in both.
const char* const RULE_NOTE_RANGE = "note numbers lie in 13-108";
const char* const RULE_INSTRUMENTS = "instrument numbers name entries of instrumentTable";
const char* const RULE_KEY_OFF = "key-off events name channels 0-8";
const char* const RULE_POINTERS = "position and loopStart point at the first byte of an event";
const char* const RULE_LAYOUT = "the block holds the instruments, the programs, the streams and "
                                "the track table";

// The shape of the show's tune.
const char* const SHAPE_CHANNELS = "each track plays its own channels and names its instruments";
// The figures in the shape texts are typed out, while the checks use the constants below, so the
// two must be changed together.
const char* const SHAPE_PASS = "every track's pass lasts exactly 9795 ticks";
const char* const SHAPE_LOOP = "every stream ends with FFh, looping to its own first event";
const char* const SHAPE_OPENING = "track 0 opens each pass with a rest of 1280 ticks";
const char* const SHAPE_VELOCITY = "the first note on each channel carries velocity FEh, no other "
                                   "note has one";
const char* const SHAPE_NOTES = "notes lie between 37 and 87";
const char* const SHAPE_DELAYS = "the delays are 10, 20, 45, 55, 80 (short), 160 and 1280 (long)";
const char* const SHAPE_KEY_OFF = "the tune has no key-off events";

// It ends in 5, so with the allowed delays a pass needs an odd number of 45 or 55 tick ones.
constexpr uint32_t PASS_TICKS = 9795;
constexpr uint32_t OPENING_REST_TICKS = 1280;
constexpr uint8_t LOWEST_NOTE = 37;
constexpr uint8_t HIGHEST_NOTE = 87;
constexpr uint8_t FIRST_NOTE_VELOCITY = 0xFE;
// Kept as two sets because the encoding matters too: 160 ticks fail as a short delay and 80 as a
// long one.
const std::set<uint32_t> SHORT_DELAYS = {10, 20, 45, 55, 80};
const std::set<uint32_t> LONG_DELAYS = {160, 1280};

// What one track of the tune may play. A channel missing from namedInstruments must not name an
// instrument at all.
struct TrackShape {
    std::set<uint8_t> channels;
    std::map<uint8_t, uint8_t> namedInstruments; // channel -> the instrument its first note names
};
// The index is the track number. Track 1, for example, plays channels 0 and 1; the first note on 0
// names instrument 2, and notes on 1 name none.
const std::array<TrackShape, SONG_TRACKS> TUNE_SHAPE = {{
    {{6, 7}, {{6, 1}, {7, 1}}},
    {{0, 1}, {{0, 2}}},
    {{2, 5}, {{5, 3}}},
    {{3, 4}, {{4, 4}}},
}};

enum class Kind { Note, KeyOff, Delay, Loop };

// One decoded event. offset, size, kind and the raw byte first are set for all kinds; the other
// fields mean something only for the kind that uses them and otherwise keep their defaults.
struct Event {
    uint32_t offset;
    uint32_t size;
    Kind kind;
    uint8_t first;
    uint8_t channel = 0;
    uint8_t instrument = 0;
    uint8_t note = 0;
    bool hasVelocity = false;
    uint8_t velocity = 0;
    bool longDelay = false;
    uint32_t ticks = 0;
};

// Decodes a compiled block from its bytes, not from the notation, and holds it against the rules
// and the shape. run checks sizes and pointers first, since the later steps index by them; then
// checkTrack takes one stream at a time, using walk and decode to split it into events. Channel
// owners and delay counts build up over the tracks, so an object serves one run. It keeps
// references to the song and the diagnostics, which must outlive it.
class Checker {
  public:
    Checker(const CompiledSong& song, std::vector<Diagnostic>& diagnostics)
        : song_(song), bytes_(song.bytes), diagnostics_(diagnostics) {}

    bool run(std::string& report);

  private:
    int lineAt(uint32_t offset) const {
        return offset < song_.lineOfByte.size() ? song_.lineOfByte[offset] : 0;
    }
    void fail(uint32_t offset, const char* rule, const std::string& detail) {
        diagnostics_.push_back({lineAt(offset), std::string(rule) + ": " + detail});
    }
    // Decodes one event at offset inside [offset, end); false when it runs past end.
    bool decode(uint32_t offset, uint32_t end, Event& event) const;
    // The events from offset up to and including the first loop event.
    bool walk(uint8_t track, uint32_t from, uint32_t end, std::vector<Event>& events);
    void checkTrack(uint8_t track, uint32_t end, std::ostringstream& summary);

    const CompiledSong& song_;
    const std::vector<uint8_t>& bytes_;
    std::vector<Diagnostic>& diagnostics_;
    std::array<Track, SONG_TRACKS> tracks_{};
    uint32_t tableOffset_ = 0;
    std::map<uint8_t, uint8_t> channelTrack_;
    std::map<uint32_t, uint32_t> delayCounts_;
};

bool Checker::decode(uint32_t offset, uint32_t end, Event& event) const {
    if (offset >= end) {
        return false;
    }
    const uint8_t first = bytes_[offset];
    // Loop is the starting value: a byte that fits none of the branches below stays a loop event
    // of one byte. The raw byte kept in first lets checkTrack insist on LOOP_EVENT.
    event = Event{offset, 1, Kind::Loop, first};
    if (first <= NOTE_EVENT_LAST) {
        event.kind = Kind::Note;
        event.channel = first >> 4;
        event.instrument = first & 0x0F;
        // Each further byte is tested against end before it is read, so a cut-off event fails
        // instead of taking bytes from the next stream.
        if (offset + 1 >= end) {
            return false;
        }
        const uint8_t noteByte = bytes_[offset + 1];
        event.note = noteByte & 0x7F;
        event.size = 2;
        if (noteByte & NOTE_VELOCITY_FOLLOWS) {
            if (offset + 2 >= end) {
                return false;
            }
            event.hasVelocity = true;
            event.velocity = bytes_[offset + 2];
            event.size = 3;
        }
    } else if ((first & 0xF0) == KEY_OFF_EVENT) {
        event.kind = Kind::KeyOff;
        event.channel = first & 0x0F;
    } else if ((first & 0xF0) == SHORT_DELAY_EVENT) {
        event.kind = Kind::Delay;
        // The stored count is one less than the units, the reverse of StreamWriter::delay.
        event.ticks = ((first & 0x0F) + 1u) * DELAY_UNIT;
    } else if ((first & 0xF0) == LONG_DELAY_EVENT) {
        if (offset + 1 >= end) {
            return false;
        }
        event.kind = Kind::Delay;
        event.longDelay = true;
        event.size = 2;
        // Four high bits and a low byte, then the one added back: 1 and 44 give 256 + 44 + 1 = 301
        // units.
        event.ticks = ((first & 0x0F) * 256u + bytes_[offset + 1] + 1u) * DELAY_UNIT;
    }
    return true;
}

bool Checker::walk(uint8_t track, uint32_t from, uint32_t end, std::vector<Event>& events) {
    // Each event is at least one byte long, so the walk moves on until a loop event or end stops
    // it.
    for (uint32_t at = from;;) {
        Event event;
        if (!decode(at, end, event)) {
            // When an event is cut off, the line is that event's; when the events stop exactly at
            // end there is none to point to, so the stream's start is used.
            fail(at < end ? at : from, RULE_LAYOUT,
                 "track " + std::to_string(track) + " runs past its events without a loop event");
            return false;
        }
        events.push_back(event);
        if (event.kind == Kind::Loop) {
            return true;
        }
        at += event.size;
    }
}

void Checker::checkTrack(uint8_t track, uint32_t end, std::ostringstream& summary) {
    const Track& t = tracks_[track];
    const std::string name = "track " + std::to_string(track);
    const uint32_t from = std::min(t.position, t.loopStart);
    std::vector<Event> events;
    if (!walk(track, from, end, events)) {
        return;
    }
    // A pointer to the second byte of a note would lie inside the stream and still be wrong;
    // looking it up among the event starts catches that.
    std::set<uint32_t> starts;
    for (const Event& event : events) {
        starts.insert(event.offset);
    }
    for (uint16_t pointer : {t.position, t.loopStart}) {
        if (starts.count(pointer) == 0) {
            fail(from, RULE_POINTERS,
                 name + " points at offset " + std::to_string(pointer) +
                     ", which is not the first byte of an event before its loop event");
        }
    }
    if (t.position != t.loopStart) {
        fail(from, SHAPE_LOOP, name + " does not start at its loop point");
    }
    const Event& loop = events.back();
    // decode takes other leftover bytes as loop events too; the tune allows only LOOP_EVENT.
    if (loop.first != LOOP_EVENT) {
        fail(loop.offset, SHAPE_LOOP, name + " loops with " + std::to_string(loop.first));
    }
    if (loop.offset + 1 != end) {
        fail(loop.offset, SHAPE_LOOP, name + " has bytes after its loop event");
    }

    // One pass: from loopStart to the loop event.
    const auto passBegin = std::find_if(events.begin(), events.end(),
                                        [&](const Event& e) { return e.offset == t.loopStart; });
    uint32_t passTicks = 0;
    bool sawDelay = false;
    std::set<uint8_t> channels;
    std::set<uint8_t> notes;
    uint32_t noteCount = 0;
    // When loopStart is not the start of an event, passBegin is the end of the list: nothing is
    // counted, and the checks after the loop see a pass without delays.
    for (auto it = passBegin; it != events.end(); ++it) {
        const Event& event = *it;
        switch (event.kind) {
        case Kind::Note: {
            ++noteCount;
            // The wider range goes first, so a note gets one complaint: 5 breaks the player's
            // rule, 30 only the tune's shape.
            if (event.note < 13 || event.note > 108) {
                fail(event.offset, RULE_NOTE_RANGE,
                     name + " plays note " + std::to_string(event.note));
            } else if (event.note < LOWEST_NOTE || event.note > HIGHEST_NOTE) {
                fail(event.offset, SHAPE_NOTES,
                     name + " plays " + noteName(event.note) + " (" + std::to_string(event.note) +
                         ")");
            }
            notes.insert(event.note);
            // Numbers start at 1 and 0 names none, so SONG_INSTRUMENTS itself is still valid.
            if (event.instrument > SONG_INSTRUMENTS) {
                fail(event.offset, RULE_INSTRUMENTS,
                     name + " names instrument " + std::to_string(event.instrument));
            }
            const TrackShape& shape = TUNE_SHAPE[track];
            if (shape.channels.count(event.channel) == 0) {
                fail(event.offset, SHAPE_CHANNELS,
                     name + " plays on channel " + std::to_string(event.channel));
            }
            const auto owner = channelTrack_.find(event.channel);
            if (owner != channelTrack_.end() && owner->second != track) {
                fail(event.offset, SHAPE_CHANNELS,
                     "channel " + std::to_string(event.channel) + " is played by tracks " +
                         std::to_string(owner->second) + " and " + std::to_string(track));
            }
            // Set after the lookup, so a track that takes over a channel is reported at its first
            // note there and not again at the next.
            channelTrack_[event.channel] = track;
            const bool first = channels.insert(event.channel).second;
            const auto named = shape.namedInstruments.find(event.channel);
            const uint8_t expected = named == shape.namedInstruments.end() ? 0 : named->second;
            // Naming the expected instrument again on a later note is allowed; naming another is
            // not. With expected 0, any number but 0 fails.
            if (event.instrument != 0 && event.instrument != expected) {
                fail(event.offset, SHAPE_CHANNELS,
                     name + " names instrument " + std::to_string(event.instrument) +
                         " on channel " + std::to_string(event.channel));
            }
            if (first && expected != 0 && event.instrument != expected) {
                fail(event.offset, SHAPE_CHANNELS,
                     name + "'s first note on channel " + std::to_string(event.channel) +
                         " must name instrument " + std::to_string(expected));
            }
            // The first test catches both a first note without a velocity and a later one with it;
            // the second catches a first note with the wrong value, such as 100.
            if (first != event.hasVelocity || (first && event.velocity != FIRST_NOTE_VELOCITY)) {
                fail(event.offset, SHAPE_VELOCITY,
                     name + (first ? " starts" : " plays a later note on") + " channel " +
                         std::to_string(event.channel) +
                         (event.hasVelocity ? " with velocity " + std::to_string(event.velocity)
                                            : " without a velocity"));
            }
            break;
        }
        case Kind::KeyOff:
            // The low four bits can hold up to 15, but the player's rule ends at 8. A channel
            // above that gets two diagnostics, as the tune wants no key-offs at all.
            if (event.channel > 8) {
                fail(event.offset, RULE_KEY_OFF,
                     name + " keys off channel " + std::to_string(event.channel));
            }
            fail(event.offset, SHAPE_KEY_OFF,
                 name + " keys off channel " + std::to_string(event.channel));
            break;
        case Kind::Delay: {
            sawDelay = true;
            passTicks += event.ticks;
            const bool allowed = event.longDelay ? LONG_DELAYS.count(event.ticks) != 0
                                                 : SHORT_DELAYS.count(event.ticks) != 0;
            if (!allowed) {
                fail(event.offset, SHAPE_DELAYS,
                     name + " waits " + std::to_string(event.ticks) + " ticks with a " +
                         (event.longDelay ? "long" : "short") + " delay");
            }
            ++delayCounts_[event.ticks];
            break;
        }
        case Kind::Loop:
            break;
        }
        // The rest has to be one event: eight delays of 160 last as long and still fail.
        if (track == 0 && it == passBegin &&
            (event.kind != Kind::Delay || event.ticks != OPENING_REST_TICKS)) {
            fail(event.offset, SHAPE_OPENING, "track 0's first event is not that rest");
        }
    }
    // A pass without a delay would loop with no time passing. Its sum is 0, so the pass length is
    // not reported on top.
    if (!sawDelay) {
        fail(loop.offset, RULE_LOOP_DELAY, name + " loops without waiting");
    } else if (passTicks != PASS_TICKS) {
        fail(loop.offset, SHAPE_PASS,
             name + "'s pass lasts " + std::to_string(passTicks) + " ticks");
    }
    for (const auto& [channel, instrument] : TUNE_SHAPE[track].namedInstruments) {
        if (channels.count(channel) == 0) {
            fail(loop.offset, SHAPE_CHANNELS,
                 name + " never plays channel " + std::to_string(channel));
        }
    }
    // Covers the channels the loop above leaves out, so a missing channel is reported once.
    for (uint8_t channel : TUNE_SHAPE[track].channels) {
        if (channels.count(channel) == 0 &&
            TUNE_SHAPE[track].namedInstruments.count(channel) == 0) {
            fail(loop.offset, SHAPE_CHANNELS,
                 name + " never plays channel " + std::to_string(channel));
        }
    }

    summary << "track " << int(track) << ": " << (loop.offset + 1 - t.loopStart)
            << " bytes at offset " << t.loopStart << ", channels";
    for (uint8_t channel : channels) {
        summary << ' ' << int(channel);
    }
    summary << ", " << noteCount << " notes";
    // The ends of an empty set must not be read. The set is sorted, so they are the lowest and the
    // highest note.
    if (!notes.empty()) {
        summary << " from " << noteName(*notes.begin()) << " to " << noteName(*notes.rbegin())
                << " (" << int(*notes.begin()) << "-" << int(*notes.rbegin()) << ")";
    }
    summary << ", pass " << passTicks << " ticks\n";
}

bool Checker::run(std::string& report) {
    const std::size_t before = diagnostics_.size();
    const uint32_t size = static_cast<uint32_t>(bytes_.size());
    // A smaller block has no room for the tables read below, and in one above 65,536 bytes a
    // 16-bit offset could not reach the end.
    if (size < TRACK_EVENTS_OFFSET + TRACK_TABLE_BYTES || size > 0x10000) {
        fail(0, RULE_LAYOUT, "the block holds " + std::to_string(size) + " bytes");
        return false;
    }
    tableOffset_ = size - TRACK_TABLE_BYTES;
    for (uint32_t entry = 0; entry < SONG_INSTRUMENTS; ++entry) {
        const uint32_t at = MIDI_PROGRAM_TABLE_OFFSET + entry;
        if (bytes_[at] > 127) {
            fail(at, RULE_LAYOUT,
                 "instrument " + std::to_string(entry + 1) + " has MIDI program " +
                     std::to_string(bytes_[at]));
        }
    }
    for (uint32_t track = 0; track < SONG_TRACKS; ++track) {
        const uint8_t* record = bytes_.data() + tableOffset_ + track * TRACK_BYTES;
        // Low byte first: the bytes 34h, 12h give 1234h.
        auto field = [record](unsigned at) {
            return static_cast<uint16_t>(record[at] | record[at + 1] << 8);
        };
        tracks_[track] = Track{field(0), field(2), field(4)};
        for (uint16_t pointer : {tracks_[track].position, tracks_[track].loopStart}) {
            if (pointer < TRACK_EVENTS_OFFSET || pointer >= tableOffset_) {
                fail(0, RULE_POINTERS,
                     "track " + std::to_string(track) + " points at offset " +
                         std::to_string(pointer) + ", outside the streams");
                // Returns at once, since the streams are cut up by these pointers and bad ones
                // would leave wrong bounds.
                return false;
            }
        }
        if (tracks_[track].countdown != 1) {
            fail(0, RULE_LAYOUT,
                 "track " + std::to_string(track) + " does not start with countdown 1");
        }
    }
    // Each stream runs up to the next one, the last up to the track table.
    std::ostringstream summary;
    for (uint8_t track = 0; track < SONG_TRACKS; ++track) {
        uint32_t end = tableOffset_;
        const uint32_t start = std::min(tracks_[track].position, tracks_[track].loopStart);
        // The nearest higher start ends the stream, whatever the order of the tracks: starts 100,
        // 300 and 200 with the table at 500 give ends 200, 500 and 300.
        for (const Track& other : tracks_) {
            const uint32_t otherStart = std::min(other.position, other.loopStart);
            if (otherStart > start && otherStart < end) {
                end = otherStart;
            }
        }
        checkTrack(track, end, summary);
    }
    // report is left as it was when anything failed; the diagnostics carry the result.
    if (diagnostics_.size() != before) {
        return false;
    }

    std::ostringstream out;
    out << song_.sourceName << ": the song obeys every song rule and the tune's shape\n";
    out << "block: " << size << " bytes: instruments at 0, MIDI programs at "
        << MIDI_PROGRAM_TABLE_OFFSET << ", streams at";
    for (const Track& t : tracks_) {
        out << ' ' << t.loopStart;
    }
    out << ", track table at " << tableOffset_ << "\n" << summary.str();
    out << "delays:";
    for (const auto& [ticks, count] : delayCounts_) {
        out << ' ' << ticks << " x" << count;
    }
    out << "\nrules: " << RULE_LOOP_DELAY << "; " << RULE_NOTE_RANGE << "; " << RULE_INSTRUMENTS
        << "; " << RULE_KEY_OFF << "; " << RULE_POINTERS << "\n";
    out << "shape: " << SHAPE_CHANNELS << "; " << SHAPE_PASS << "; " << SHAPE_LOOP << "; "
        << SHAPE_OPENING << "; " << SHAPE_VELOCITY << "; " << SHAPE_NOTES << "; " << SHAPE_DELAYS
        << "; " << SHAPE_KEY_OFF << "\n";
    report = out.str();
    return true;
}

} // namespace

bool checkSong(const CompiledSong& song, std::vector<Diagnostic>& diagnostics,
               std::string& report) {
    Checker checker(song, diagnostics);
    return checker.run(report);
}

} // namespace songc
