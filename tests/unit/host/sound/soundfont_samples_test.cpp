// SPDX-License-Identifier: GPL-2.0-or-later
// Which sample data of a SoundFont the synthesizer is given: read from a
// small SoundFont made here, and, with the real one, heard to be all the
// tune needs.
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi_synth.h"
#include "host/sound/soundfont_samples.h"
#include "music/music.h"
#include "music/song_data.h"
#include "platform/machine.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace host;

namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, uint16_t(v));
    put16(b, uint16_t(v >> 16));
}

void name(std::vector<uint8_t>& b, const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        b.push_back(i < std::strlen(text) ? uint8_t(text[i]) : 0);
    }
}

std::vector<uint8_t> chunk(const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> c(id, id + 4);
    put32(c, uint32_t(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        c.push_back(0);
    }
    return c;
}

std::vector<uint8_t> list(const char* type, const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> body(type, type + 4);
    for (const auto& p : parts) {
        body.insert(body.end(), p.begin(), p.end());
    }
    return chunk("LIST", body);
}

// A SoundFont of three presets, each one instrument of one sample:
// program 0 of bank 0 plays sample 0 (its loop within it), program 5 plays
// sample 1 (its loop running on past its end, its zone starting 100 points
// in, from a global zone) and bank 128's program 0 plays sample 2.
struct SampleAt {
    uint32_t start, end, loopStart, loopEnd;
};
constexpr SampleAt SAMPLES[] = {
    {1000, 2000, 1200, 1900}, {5000, 6000, 5100, 6200}, {20000, 21000, 20100, 20900}};
constexpr uint32_t DATA_POINTS = 40000;

std::vector<uint8_t> smallSoundfont() {
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr;
    const struct { uint16_t program, bank; } presets[] = {{0, 0}, {5, 0}, {0, 128}};
    for (uint16_t p = 0; p < 3; ++p) {
        name(phdr, "preset", 20);
        put16(phdr, presets[p].program);
        put16(phdr, presets[p].bank);
        put16(phdr, p); // its bag
        put32(phdr, 0);
        put32(phdr, 0);
        put32(phdr, 0);
        put16(pbag, p); // its generator: instrument p
        put16(pbag, 0);
        put16(pgen, 41);
        put16(pgen, p);
    }
    name(phdr, "EOP", 20);
    put16(phdr, 0);
    put16(phdr, 0);
    put16(phdr, 3);
    put32(phdr, 0);
    put32(phdr, 0);
    put32(phdr, 0);
    put16(pbag, 3);
    put16(pbag, 0);
    put16(pgen, 0);
    put16(pgen, 0);
    // Instrument 1 has a global zone (a start offset) before its sample's.
    const uint16_t instrumentBags[] = {0, 1, 3, 4};
    for (uint16_t i = 0; i < 3; ++i) {
        name(inst, "instrument", 20);
        put16(inst, instrumentBags[i]);
    }
    name(inst, "EOI", 20);
    put16(inst, 4);
    const std::vector<std::pair<uint16_t, int16_t>> generators = {
        {53, 0}, {0, 100}, {53, 1}, {53, 2}, {0, 0}};
    const uint16_t bagGenerators[] = {0, 1, 2, 3, 4};
    for (uint16_t g : bagGenerators) {
        put16(ibag, g);
        put16(ibag, 0);
    }
    for (const auto& [op, amount] : generators) {
        put16(igen, op);
        put16(igen, uint16_t(amount));
    }
    for (const SampleAt& s : SAMPLES) {
        name(shdr, "sample", 20);
        for (uint32_t v : {s.start, s.end, s.loopStart, s.loopEnd, 44100u}) {
            put32(shdr, v);
        }
        shdr.push_back(60);
        shdr.push_back(0);
        put16(shdr, 0);
        put16(shdr, 1);
    }
    name(shdr, "EOS", 46);
    std::vector<uint8_t> samples(2 * DATA_POINTS, 0);
    std::vector<uint8_t> riffBody{'s', 'f', 'b', 'k'};
    for (const auto& part :
         {list("INFO", {chunk("ifil", {2, 0, 1, 0})}), list("sdta", {chunk("smpl", samples)}),
          list("pdta", {chunk("phdr", phdr), chunk("pbag", pbag), chunk("pmod", {}),
                        chunk("pgen", pgen), chunk("inst", inst), chunk("ibag", ibag),
                        chunk("imod", {}), chunk("igen", igen), chunk("shdr", shdr)})}) {
        riffBody.insert(riffBody.end(), part.begin(), part.end());
    }
    return chunk("RIFF", riffBody);
}

std::string write(const TempDir& dir, const std::string& file, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir.path() / file).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

} // namespace

TEST(SoundfontSamples, EachProgramsSamplesWithTheirLoopsSilenceAndOffsetsAndNoOthers) {
    TempDir dir;
    const std::vector<uint8_t> bytes = smallSoundfont();
    const std::string path = write(dir, "small.sf2", bytes);
    // The data chunk follows RIFF, INFO's list and sdta's list and chunk headers.
    const uint64_t data = 12 + 8 + 4 + 12 + 12 + 8;
    auto at = [&](uint64_t point) { return data + 2 * point; };
    const struct {
        std::vector<uint8_t> programs;
        std::vector<sound::SoundfontSamples::Range> needed;
    } cases[] = {
        // From 8 points before the sample to 8 after the silence past its end.
        {{0}, {{at(1000 - 8), at(2000 + 46 + 8)}}},
        // The loop's end, not the sample's, and the global zone's offset.
        {{5}, {{at(5000 - 8 - 100), at(6200 + 46 + 8 + 100)}}},
        {{5, 0}, {{at(1000 - 8), at(2046 + 8)}, {at(4892), at(6354)}}},
        // Bank 128 is never asked for.
        {{1, 2}, {}},
    };
    for (const auto& c : cases) {
        const auto samples = sound::soundfontSamples(path, c.programs);
        ASSERT_TRUE(samples);
        EXPECT_EQ(samples->dataStart, data);
        EXPECT_EQ(samples->dataBytes, 2 * DATA_POINTS);
        EXPECT_EQ(samples->needed, c.needed) << int(c.programs[0]);
    }
    // The samples program 0 does not play get empty loops at their starts,
    // in the file's bytes as read, whole or in pieces.
    const auto samples = sound::soundfontSamples(path, std::vector<uint8_t>{0});
    ASSERT_TRUE(samples);
    ASSERT_EQ(samples->emptyLoops.size(), 2u);
    const std::size_t headers = std::string(bytes.begin(), bytes.end()).find("shdr") + 8;
    for (std::size_t piece : {std::size_t(1), std::size_t(5), bytes.size()}) {
        std::vector<uint8_t> read = bytes;
        for (std::size_t at = 0; at < read.size(); at += piece) {
            samples->patch(at, read.data() + at, std::min(piece, read.size() - at));
        }
        for (std::size_t s = 0; s < 3; ++s) {
            const uint8_t* h = &read[headers + 46 * s];
            auto field = [&](int at) {
                return uint32_t(h[at] | h[at + 1] << 8 | h[at + 2] << 16 | h[at + 3] << 24);
            };
            EXPECT_EQ(field(20), SAMPLES[s].start);
            EXPECT_EQ(field(24), SAMPLES[s].end);
            EXPECT_EQ(field(28), s == 0 ? SAMPLES[s].loopStart : SAMPLES[s].start) << piece;
            EXPECT_EQ(field(32), s == 0 ? SAMPLES[s].loopEnd : SAMPLES[s].start) << piece;
        }
        read.erase(read.begin() + std::ptrdiff_t(headers),
                   read.begin() + std::ptrdiff_t(headers + 3 * 46));
        std::vector<uint8_t> rest = bytes;
        rest.erase(rest.begin() + std::ptrdiff_t(headers),
                   rest.begin() + std::ptrdiff_t(headers + 3 * 46));
        EXPECT_EQ(read, rest) << "nothing else changed";
    }
    // Not a SoundFont, cut short, or its headers' sizes wrong: nothing.
    std::vector<uint8_t> wrongSize = bytes;
    wrongSize[headers - 4] ^= 1;
    for (const auto& bad : {std::vector<uint8_t>{'R', 'I', 'F', 'F'},
                            std::vector<uint8_t>(bytes.begin(), bytes.end() - 100), wrongSize}) {
        EXPECT_FALSE(sound::soundfontSamples(write(dir, "bad.sf2", bad), std::vector<uint8_t>{0}));
    }
    EXPECT_FALSE(sound::soundfontSamples((dir.path() / "missing.sf2").string(), {}));
}

TEST(SoundfontSamples, GivenOnlyTheTunesSamplesTheSynthesizerPlaysTheTuneAsWithTheWholeFile) {
    std::string reason;
    auto tune =
        sound::MidiSynth::open(sound::DEFAULT_SOUNDFONT, 48000, reason, songData.midiProgramTable);
    ASSERT_TRUE(tune) << reason;
    // A copy, younger: the synthesizer shares the sample data it has read
    // with any synthesizer that opens a file of the same name and age, and
    // both are opened through a name of their descriptor's.
    TempDir dir;
    const std::filesystem::path copy = dir.path() / "whole.sf2";
    std::filesystem::copy_file(sound::DEFAULT_SOUNDFONT, copy);
    std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now());
    auto whole = sound::MidiSynth::open(copy.string(), 48000, reason);
    ASSERT_TRUE(whole) << reason;
    // Both fed the music's MIDI bytes, a tick at a time, 60 ticks a second:
    // as long as the show.
    struct Both : platform::MidiSink {
        sound::MidiCutter a, b;
        Both(sound::MidiSynth& x, sound::MidiSynth& y) : a(x), b(y) {}
        void midiByte(uint8_t byte) override {
            a.midiByte(byte);
            b.midiByte(byte);
        }
    } both(*tune, *whole);
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    machine.mpu().setSink(&both);
    forgetMusicState();
    musicReset();
    loadInstruments();
    std::vector<int16_t> a(2 * 800), b(a.size());
    bool heard = false;
    for (int tick = 0; tick < 60 * 113; ++tick) {
        musicTick();
        tune->render(a.data(), 800);
        whole->render(b.data(), 800);
        ASSERT_EQ(a, b) << "at tick " << tick;
        heard = heard || std::any_of(a.begin(), a.end(), [](int16_t s) { return s != 0; });
    }
    // Then every program held long over seven octaves, to the samples' ends
    // and through their loops, and let go.
    for (uint8_t channel = 0; channel < SONG_INSTRUMENTS; ++channel) {
        for (uint8_t b : {uint8_t(0xC0 | channel), songData.midiProgramTable[channel]}) {
            both.midiByte(b);
        }
        for (uint8_t key = 24; key <= 96; key += 12) {
            for (uint8_t b : {uint8_t(0x90 | channel), key, uint8_t(100)}) {
                both.midiByte(b);
            }
        }
    }
    for (int tick = 0; tick < 60 * 8; ++tick) {
        if (tick == 60 * 6) {
            for (uint8_t channel = 0; channel < SONG_INSTRUMENTS; ++channel) {
                for (uint8_t b : {uint8_t(0xB0 | channel), uint8_t(123), uint8_t(0)}) {
                    both.midiByte(b); // all notes off
                }
            }
        }
        tune->render(a.data(), 800);
        whole->render(b.data(), 800);
        ASSERT_EQ(a, b) << "held, at tick " << tick;
    }
    forgetMusicState();
    EXPECT_TRUE(heard);
}
