// SPDX-License-Identifier: GPL-2.0-or-later
// Reads the capture's files back the way an outside checker would: whole
// files, little parsers for VGM, MIDI, WAV and the flat JSON summary.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Loads a capture's files whole into memory and turns the bytes into plain structs that tests
// compare field by field. The binary parsers take a byte vector from readBytes and pick header
// fields at fixed offsets with le16, le32 and be32; the VGM and MIDI ones then walk the command or
// event stream, adding up waits so that each entry carries an absolute time. The JSON parser works
// on text with one cursor. They accept only the narrow layouts expected here and throw
// std::runtime_error on a wrong signature or an unexpected command.
inline std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    // The top byte is widened first because a uint8_t promotes to int, where a value of 80h or
    // more shifted by 24 would not fit. at() throws std::out_of_range past the end.
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t{b.at(at + 3)} << 24;
}
inline uint16_t le16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
inline uint32_t be32(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t{b.at(at)} << 24 | b.at(at + 1) << 16 | b.at(at + 2) << 8 | b.at(at + 3);
}

// capture.json: numbers and one array of numbers.
struct CaptureJson {
    std::map<std::string, uint64_t> numbers;
    std::vector<uint64_t> frameTicks;
};

// The lambdas share the cursor i, each leaving it just past what it read. An empty object is
// refused, since a quoted key must follow the brace; a repeated key keeps its last number, and
// text after the closing brace is not looked at.
inline CaptureJson parseCaptureJson(const std::string& text) {
    CaptureJson json;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
    };
    auto expect = [&](char c) {
        skip();
        if (i >= text.size() || text[i] != c) {
            throw std::runtime_error(std::string("capture.json: expected ") + c + " at " +
                                     std::to_string(i));
        }
        ++i;
    };
    auto number = [&] {
        skip();
        std::size_t used = 0;
        // used receives how many characters the digits took, which moves the cursor on. stoull
        // throws if no number stands here.
        const uint64_t v = std::stoull(text.substr(i), &used);
        i += used;
        return v;
    };
    expect('{');
    for (;;) {
        expect('"');
        const std::size_t end = text.find('"', i);
        const std::string key = text.substr(i, end - i);
        i = end + 1;
        expect(':');
        skip();
        if (text[i] == '[') {
            ++i;
            skip();
            while (text[i] != ']') {
                // The key is not checked: numbers from any array land in frameTicks.
                json.frameTicks.push_back(number());
                skip();
                if (text[i] == ',') {
                    ++i;
                }
                skip();
            }
            ++i;
        } else {
            json.numbers[key] = number();
        }
        skip();
        if (text[i] == '}') {
            break;
        }
        expect(',');
    }
    return json;
}

// The capture.json of a capture folder.
inline CaptureJson readCaptureJson(const std::filesystem::path& folder) {
    const std::vector<uint8_t> text = readBytes(folder / "capture.json");
    return parseCaptureJson(std::string(text.begin(), text.end()));
}

// opl.vgm: the header's fields and every YM3812 write with its sample.
struct VgmWrite {
    // Samples waited from the start of the data up to this write.
    uint64_t sample;
    uint8_t reg, value;
    bool operator==(const VgmWrite&) const = default;
};

struct VgmFile {
    uint32_t eofOffset, version, totalSamples, gd3Offset, loopOffset, dataOffset, ym3812Clock;
    std::vector<VgmWrite> writes;
    uint64_t samplesWaited = 0;
    bool ended = false;    // 66h seen
    std::size_t endAt = 0; // where 66h stood
};

inline VgmFile parseVgm(const std::vector<uint8_t>& b) {
    if (b.size() < 0x40 || std::string(b.begin(), b.begin() + 4) != "Vgm ") {
        throw std::runtime_error("opl.vgm: no VGM header");
    }
    // The values follow the order of VgmFile's members, not that of the header, so reordering the
    // struct means reordering these.
    VgmFile v{le32(b, 0x04),
              le32(b, 0x08),
              le32(b, 0x18),
              le32(b, 0x14),
              le32(b, 0x1C),
              le32(b, 0x34),
              le32(b, 0x50),
              {},
              0,
              false,
              0};
    // The header stores the data offset relative to its own field at 34h: a stored 4Ch means the
    // data starts at 80h.
    std::size_t at = 0x34 + v.dataOffset;
    while (at < b.size()) {
        const uint8_t cmd = b[at];
        if (cmd == 0x66) {
            v.ended = true;
            v.endAt = at;
            break;
        }
        if (cmd == 0x5A) {
            // A write takes no time itself, so several in a row share one sample number.
            v.writes.push_back({v.samplesWaited, b.at(at + 1), b.at(at + 2)});
            at += 3;
        } else if (cmd == 0x61) {
            v.samplesWaited += le16(b, at + 1);
            at += 3;
        } else if (cmd == 0x62 || cmd == 0x63) {
            // One frame at 44,100 samples a second: 735 at 60 Hz, 882 at 50 Hz.
            v.samplesWaited += cmd == 0x62 ? 735 : 882;
            at += 1;
        } else if (cmd >= 0x70 && cmd <= 0x7F) {
            // The low nibble holds the wait less one: 70h waits 1 sample, 7Fh waits 16.
            v.samplesWaited += cmd - 0x70 + 1;
            at += 1;
        } else {
            // Without knowing a command's length the walk cannot step over it.
            throw std::runtime_error("opl.vgm: unexpected command " + std::to_string(cmd));
        }
    }
    return v;
}

// midi.mid: the header and the one track's events with absolute times.
struct MidiEvent {
    uint64_t time;
    std::vector<uint8_t> bytes; // status and data, or FFh type and data for a meta event
    bool operator==(const MidiEvent&) const = default;
};

struct MidiFile {
    uint32_t headerLength;
    uint16_t format, tracks, division;
    uint32_t trackLength;
    std::vector<MidiEvent> events;
};

// Expects a 14-byte header chunk followed at once by a single track, whose events start at byte
// 22. headerLength is only reported, not used to find the track.
inline MidiFile parseMidi(const std::vector<uint8_t>& b) {
    if (std::string(b.begin(), b.begin() + 4) != "MThd" ||
        std::string(b.begin() + 14, b.begin() + 18) != "MTrk") {
        throw std::runtime_error("midi.mid: no MThd/MTrk");
    }
    MidiFile m{be32(b, 4),
               static_cast<uint16_t>(b[8] << 8 | b[9]),
               static_cast<uint16_t>(b[10] << 8 | b[11]),
               static_cast<uint16_t>(b[12] << 8 | b[13]),
               be32(b, 18),
               {}};
    std::size_t at = 22;
    const std::size_t end = at + m.trackLength;
    // The track must fill the rest of the file exactly, so a second track or trailing bytes are
    // refused.
    if (end != b.size()) {
        throw std::runtime_error("midi.mid: track length disagrees with the file");
    }
    // Seven bits a byte, highest first, with the top bit set on all but the last: 81h 48h gives 1
    // * 128 + 72 = 200.
    auto varLen = [&] {
        uint32_t v = 0;
        uint8_t c = 0;
        do {
            c = b.at(at++);
            v = v << 7 | (c & 0x7F);
        } while (c & 0x80);
        return v;
    };
    uint64_t time = 0;
    while (at < end) {
        // The file stores the distance from the previous event; the sum makes it absolute.
        time += varLen();
        const uint8_t status = b.at(at);
        if (status < 0x80) {
            throw std::runtime_error("midi.mid: running status in the file");
        }
        MidiEvent e{time, {status}};
        ++at;
        if (status == 0xFF) {
            e.bytes.push_back(b.at(at++));
            // The length is read but not kept in bytes, so an end of track comes out as just FFh
            // 2Fh.
            const uint32_t n = varLen();
            e.bytes.insert(e.bytes.end(), b.begin() + at, b.begin() + at + n);
            at += n;
        } else if (status == 0xF0) {
            const uint32_t n = varLen();
            e.bytes.insert(e.bytes.end(), b.begin() + at, b.begin() + at + n);
            at += n;
        } else {
            // The mask catches C0h to DFh, program change and channel pressure, which carry one
            // data byte; the other channel messages carry two.
            const int n = (status & 0xE0) == 0xC0 ? 1 : 2;
            e.bytes.insert(e.bytes.end(), b.begin() + at, b.begin() + at + n);
            at += n;
        }
        m.events.push_back(e);
    }
    return m;
}

// audio.wav: the format fields and the samples.
struct WavFile {
    uint32_t riffSize, fmtSize;
    uint16_t format, channels;
    uint32_t rate, byteRate;
    uint16_t blockAlign, bits;
    uint32_t dataSize;
    std::vector<int16_t> samples; // interleaved
};

inline WavFile parseWav(const std::vector<uint8_t>& b) {
    if (std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data") {
        throw std::runtime_error("audio.wav: not a plain PCM WAV");
    }
    WavFile w{le32(b, 4),  le32(b, 16), le16(b, 20), le16(b, 22), le32(b, 24),
              le32(b, 28), le16(b, 32), le16(b, 34), le32(b, 40), {}};
    // Reads to the end of the file whatever dataSize says, so a test can compare the two. An odd
    // last byte is dropped.
    for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
        w.samples.push_back(static_cast<int16_t>(le16(b, at)));
    }
    return w;
}
