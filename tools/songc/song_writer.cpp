// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songc/song_writer.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace songc {

namespace {

constexpr std::size_t BYTES_PER_LINE = 12;

std::string hex(uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X,", byte);
    return text;
}

std::string banner(const CompiledSong& song) {
    return "// SPDX-License-Identifier: GPL-2.0-or-later\n"
           "// The show's tune, compiled from " +
           song.sourceName +
           " by tools/songc: do not edit.\n"
           "// After changing the tune: cmake --build build --target song_data\n";
}

void putBytes(std::ostringstream& out, const std::vector<uint8_t>& bytes, std::size_t from,
              std::size_t to) {
    for (std::size_t at = from; at < to; at += BYTES_PER_LINE) {
        out << "        ";
        for (std::size_t i = at; i < std::min(to, at + BYTES_PER_LINE); ++i) {
            out << hex(bytes[i]) << (i + 1 < std::min(to, at + BYTES_PER_LINE) ? " " : "");
        }
        out << "\n";
    }
}

} // namespace

std::string songDataHeader(const CompiledSong& song) {
    const std::size_t eventBytes = song.bytes.size() - TRACK_EVENTS_OFFSET - TRACK_TABLE_BYTES;
    std::ostringstream out;
    out << banner(song) << "#pragma once\n\n#include \"music/song_format.h\"\n\n"
        << "#include <cstdint>\n\n"
        << "constexpr uint16_t SONG_DATA_BYTES = " << song.bytes.size() << ";\n"
        << "constexpr uint16_t SONG_EVENT_BYTES = " << eventBytes << ";\n\n"
        << "// The song data block, byte for byte as the player reads it.\n"
        << "struct SongData {\n"
        << "    Instrument instrumentTable[SONG_INSTRUMENTS];\n"
        << "    uint8_t midiProgramTable[SONG_INSTRUMENTS];\n"
        << "    uint8_t trackEvents[SONG_EVENT_BYTES];\n"
        << "    // Each track's state at program start: countdown, position, loopStart.\n"
        << "    uint8_t trackTable[SONG_TRACKS * TRACK_BYTES];\n"
        << "};\n"
        << "static_assert(sizeof(SongData) == SONG_DATA_BYTES);\n\n"
        << "extern const SongData songData;\n";
    return out.str();
}

std::string songDataSource(const CompiledSong& song) {
    const std::vector<uint8_t>& bytes = song.bytes;
    std::ostringstream out;
    out << banner(song) << "#include \"music/song_data.h\"\n\n"
        << "// clang-format off\n"
        << "extern const SongData songData = {\n"
        << "    .instrumentTable = {\n";
    for (std::size_t entry = 0; entry < SONG_INSTRUMENTS; ++entry) {
        out << "        {";
        for (std::size_t i = 0; i < sizeof(Instrument); ++i) {
            const uint8_t byte = bytes[INSTRUMENT_TABLE_OFFSET + entry * sizeof(Instrument) + i];
            std::string text = hex(byte);
            if (i + 1 < sizeof(Instrument)) {
                text += " ";
            } else {
                text.pop_back();
            }
            out << text;
        }
        out << "}, // instrument " << entry + 1 << "\n";
    }
    out << "    },\n    .midiProgramTable = {";
    for (std::size_t entry = 0; entry < SONG_INSTRUMENTS; ++entry) {
        out << int(bytes[MIDI_PROGRAM_TABLE_OFFSET + entry])
            << (entry + 1 < SONG_INSTRUMENTS ? ", " : "");
    }
    out << "},\n    .trackEvents = {\n";
    const std::size_t tableOffset = bytes.size() - TRACK_TABLE_BYTES;
    for (uint8_t track = 0; track < SONG_TRACKS; ++track) {
        const std::size_t from = song.trackStart[track];
        const std::size_t to = track + 1 < SONG_TRACKS ? song.trackStart[track + 1] : tableOffset;
        out << "        // track " << int(track) << ", offset " << from << "\n";
        // Each bar's bytes under a comment naming it; the loop byte closes the last bar.
        auto barOf = [&song](std::size_t at) {
            const uint32_t tick = song.tickOfByte[at];
            return std::upper_bound(song.barStarts.begin(), song.barStarts.end(), tick) -
                   song.barStarts.begin();
        };
        for (std::size_t at = from; at < to;) {
            std::size_t end = at + 1;
            while (end < to && barOf(end) == barOf(at)) {
                ++end;
            }
            out << "        // bar " << barOf(at) << "\n";
            putBytes(out, bytes, at, end);
            at = end;
        }
    }
    out << "    },\n    .trackTable = {\n";
    for (uint8_t track = 0; track < SONG_TRACKS; ++track) {
        out << "       ";
        for (std::size_t i = 0; i < TRACK_BYTES; ++i) {
            out << " " << hex(bytes[tableOffset + track * TRACK_BYTES + i]);
        }
        out << " // track " << int(track) << ": countdown 1, position and loopStart "
            << song.trackStart[track] << "\n";
    }
    out << "    },\n};\n// clang-format on\n";
    return out.str();
}

} // namespace songc
