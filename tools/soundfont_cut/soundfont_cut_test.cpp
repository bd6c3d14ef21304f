// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/soundfont_cut/soundfont_cut.h"

#include "host/app/options.h"
#include "host/capture/capture_host.h"
#include "host/sound/midi_synth.h"
#include "show/show.h"
#include "tests/support/temp_dir.h"
#include "tools/common/read_file.h"
#include "tools/soundfont_cut/tune_notes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace host;

namespace {

// A SoundFont built record by record: presets, instruments and samples whose
// zones split by key and velocity, each sample's points numbered so that
// where they went is plain.
class FontBuilder {
  public:
    // A generator takes four bytes in pgen and igen, two 16-bit words, which is why zones() and
    // close() divide the byte size of the generator table by 4 to get an index.
    struct Gen {
        uint16_t oper;
        uint16_t amount;
    };
    using ZoneGens = std::vector<Gen>;

    void preset(uint16_t program, uint16_t bank, std::vector<ZoneGens> zones) {
        presets_.push_back({program, bank, std::move(zones)});
    }
    // Instruments and samples are numbered from 0 in the order of these calls; instrumentIs(),
    // sampleIs() and link take those numbers, so a new one belongs at the end unless the
    // references change too.
    void instrument(std::vector<ZoneGens> zones) { instruments_.push_back(std::move(zones)); }
    // length points, their values first, first + 1, ...; link: a stereo partner.
    void sample(uint32_t length, int16_t first, int link = -1) {
        samples_.push_back({length, first, link});
    }

    // A range packs its low end into the low byte and its high end into the high byte: keys(60,
    // 127) gives 0x7F3C.
    static Gen keys(uint8_t low, uint8_t high) { return {43, uint16_t(low | high << 8)}; }
    static Gen velocities(uint8_t low, uint8_t high) { return {44, uint16_t(low | high << 8)}; }
    // The format wants this generator last in a preset zone, and sampleIs() last in an instrument
    // zone. Nothing here sorts a zone, so ranges have to come before them in the list.
    static Gen instrumentIs(uint16_t i) { return {41, i}; }
    static Gen sampleIs(uint16_t s) { return {53, s}; }

    // Works from the inside out: the tables first, then the chunks around them, since a chunk's
    // size is written before its body. Indices into a table are taken from its current size, so
    // they must be read before the records they point at are appended.
    std::vector<uint8_t> build() const {
        std::vector<uint8_t> smpl, shdr;
        for (const Sample& s : samples_) {
            // Sample headers count in 16-bit points, not bytes. With the gap below, the second
            // sample of fixtureFont() starts at point 100 + 46 = 146.
            const uint32_t start = uint32_t(smpl.size() / 2);
            for (uint32_t i = 0; i < s.length; ++i) {
                put16(smpl, uint16_t(s.first + int16_t(i)));
            }
            // The format asks for at least 46 zero points after a sample, so that interpolation
            // past its end doesn't run into the next one.
            for (int i = 0; i < 46; ++i) {
                put16(smpl, 0);
            }
            name(shdr, "sample");
            put32(shdr, start);
            put32(shdr, start + s.length);
            // The loop leaves out two points at either end, distinct from the sample's own bounds,
            // so a cut that shifts or confuses the four positions shows up in the comparison.
            put32(shdr, start + 2); // loop
            put32(shdr, start + s.length - 2);
            put32(shdr, 44100);
            shdr.push_back(60);
            shdr.push_back(0);
            // The partner is a plain index, so a sample may link to one that is added after it, as
            // sample 2 does to sample 3.
            put16(shdr, uint16_t(s.link < 0 ? 0 : s.link));
            put16(shdr, s.link < 0 ? 1 : 2); // mono, or the right of a pair
        }
        // The closing record has the full 46 bytes too, 20 of name and 26 of zeros; samplesOf()
        // takes it off its count.
        name(shdr, "EOS");
        shdr.resize(shdr.size() + 26, 0);

        std::vector<uint8_t> phdr, pbag, pgen, pmod, inst, ibag, igen, imod;
        for (const Preset& p : presets_) {
            name(phdr, "preset");
            put16(phdr, p.program);
            put16(phdr, p.bank);
            // The index of the preset's first bag, read before zones() adds any. A preset's zones
            // end where the next record's begin: in fixtureFont() the indices are 0, 2 and 3, and
            // 4 for EOP.
            put16(phdr, uint16_t(pbag.size() / 4));
            phdr.resize(phdr.size() + 12, 0);
            zones(p.zones, pbag, pgen);
        }
        name(phdr, "EOP");
        phdr.resize(phdr.size() + 4, 0);
        // This must precede close(), which appends the closing bag: the index then names that bag,
        // and the last preset ends just before it.
        put16(phdr, uint16_t(pbag.size() / 4));
        phdr.resize(phdr.size() + 12, 0);
        close(pbag, pgen, pmod);
        for (const auto& zoneList : instruments_) {
            name(inst, "instrument");
            put16(inst, uint16_t(ibag.size() / 4));
            zones(zoneList, ibag, igen);
        }
        name(inst, "EOI");
        put16(inst, uint16_t(ibag.size() / 4));
        close(ibag, igen, imod);

        // The list type opens the body, so that chunk() counts its four bytes in the size of the
        // LIST.
        std::vector<uint8_t> pdta = {'p', 'd', 't', 'a'};
        for (auto [id, body] : {std::pair{"phdr", &phdr},
                                {"pbag", &pbag},
                                {"pmod", &pmod},
                                {"pgen", &pgen},
                                {"inst", &inst},
                                {"ibag", &ibag},
                                {"imod", &imod},
                                {"igen", &igen},
                                {"shdr", &shdr}}) {
            chunk(pdta, id, *body);
        }
        std::vector<uint8_t> sdta = {'s', 'd', 't', 'a'};
        chunk(sdta, "smpl", smpl);
        std::vector<uint8_t> info = {'I', 'N', 'F', 'O'};
        // Two little-endian words, 2 and 1: SoundFont version 2.01.
        chunk(info, "ifil", {2, 0, 1, 0});
        std::vector<uint8_t> body = {'s', 'f', 'b', 'k'};
        chunk(body, "LIST", info);
        chunk(body, "LIST", sdta);
        chunk(body, "LIST", pdta);
        std::vector<uint8_t> file;
        chunk(file, "RIFF", body);
        return file;
    }

  private:
    struct Preset {
        uint16_t program, bank;
        std::vector<ZoneGens> zones;
    };
    struct Sample {
        uint32_t length;
        int16_t first;
        int link;
    };

    static void put16(std::vector<uint8_t>& out, uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    static void put32(std::vector<uint8_t>& out, uint32_t v) {
        put16(out, uint16_t(v));
        put16(out, uint16_t(v >> 16));
    }
    // Record names fill exactly 20 bytes. At most 19 characters are copied, so a longer text is
    // cut and a zero still ends it.
    static void name(std::vector<uint8_t>& out, const char* text) {
        char padded[20] = {};
        std::strncpy(padded, text, sizeof padded - 1);
        out.insert(out.end(), padded, padded + 20);
    }
    // Each zone becomes one bag holding the index of its first generator. The modulator index
    // stays 0 because no zone here has modulators.
    static void zones(const std::vector<ZoneGens>& list, std::vector<uint8_t>& bags,
                      std::vector<uint8_t>& gens) {
        for (const ZoneGens& zone : list) {
            put16(bags, uint16_t(gens.size() / 4));
            put16(bags, 0);
            for (const Gen& g : zone) {
                put16(gens, g.oper);
                put16(gens, g.amount);
            }
        }
    }
    // Ends a bag table and its two companions. The bag takes the generator count before the blank
    // generator is added, which gives the last real zone its end; the blank modulator is 10 bytes,
    // the size of a modulator record.
    static void close(std::vector<uint8_t>& bags, std::vector<uint8_t>& gens,
                      std::vector<uint8_t>& mods) {
        put16(bags, uint16_t(gens.size() / 4));
        put16(bags, 0);
        gens.resize(gens.size() + 4, 0);
        mods.resize(mods.size() + 10, 0);
    }
    // RIFF pads odd bodies to an even size. All the records built here have even sizes, so no
    // padding is written; a chunk of odd length would need it.
    static void chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
        out.insert(out.end(), id, id + 4);
        put32(out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }

    std::vector<Preset> presets_;
    std::vector<std::vector<ZoneGens>> instruments_;
    std::vector<Sample> samples_;
};

// The cut file's samples as (first point's value, length, loop start and end
// from the start), read back from its shdr and smpl.
struct CutSample {
    int16_t first;
    uint32_t length, loopStart, loopEnd;
    bool operator==(const CutSample&) const = default;
};

// Expects a well-formed font with both chunks; positions taken from the headers are not checked
// against the file's size.
std::vector<CutSample> samplesOf(const std::vector<uint8_t>& file) {
    auto u32 = [&](std::size_t at) {
        return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    auto findChunk = [&](const char* id) {
        // Scans byte by byte from behind the RIFF header rather than walking the nested lists, and
        // takes the first match. The fixture's points, 1000 to 5039, have high bytes too small to
        // spell an id.
        for (std::size_t at = 12; at + 8 <= file.size(); ++at) {
            if (std::memcmp(&file[at], id, 4) == 0) {
                return at;
            }
        }
        throw std::runtime_error(std::string("no ") + id);
    };
    const std::size_t smpl = findChunk("smpl") + 8;
    const std::size_t shdr = findChunk("shdr");
    const uint32_t count = u32(shdr + 4) / 46 - 1;
    std::vector<CutSample> out;
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t h = shdr + 8 + 46 * i;
        const uint32_t start = u32(h + 20);
        const auto first = int16_t(file[smpl + 2 * start] | file[smpl + 2 * start + 1] << 8);
        // Positions are taken relative to the sample's start, since cutting moves samples to new
        // places while these differences have to stay.
        out.push_back({first, u32(h + 24) - start, u32(h + 28) - start, u32(h + 32) - start});
    }
    return out;
}

using F = FontBuilder;

// Program 5: keys below 60 on instrument 0, from 60 on instrument 1, which
// splits by velocity between a mono sample and a stereo pair; program 7 on
// instrument 2; program 5 of bank 1 is no melodic preset.
std::vector<uint8_t> fixtureFont() {
    // Sample 3 is named by no zone and is reached only through the link of sample 2. Instrument 2
    // is shared by program 7 and the bank 1 preset, so keeping it must not bring back the latter.
    F font;
    font.preset(5, 0,
                {{F::keys(0, 59), F::instrumentIs(0)}, {F::keys(60, 127), F::instrumentIs(1)}});
    font.preset(7, 0, {{F::instrumentIs(2)}});
    font.preset(5, 1, {{F::instrumentIs(2)}});
    font.instrument({{F::sampleIs(0)}});
    font.instrument(
        {{F::velocities(0, 63), F::sampleIs(1)}, {F::velocities(64, 127), F::sampleIs(2)}});
    font.instrument({{F::sampleIs(4)}});
    font.sample(100, 1000);
    font.sample(80, 2000);
    font.sample(60, 3000, 3);
    font.sample(60, 4000, 2);
    font.sample(40, 5000);
    return font.build();
}

} // namespace

TEST(SoundfontCut, KeepsTheZonesTheNotesFallInAndTheirSamplesWhole) {
    struct Case {
        const char* what;
        PlayedNotes played;
        std::size_t presets, instruments;
        std::vector<int16_t> samples; // by their first points
    };
    // For key 70 at velocity 100, the preset zone 60 to 127 leads to instrument 1, whose zone 64
    // to 127 plays sample 2, and its link adds sample 3: first points 3000 and 4000. In the last
    // case no note is both high and soft, so 2000 is missing.
    const std::vector<Case> cases = {
        {"a low note", {{5, {{40, 100}}}}, 1, 1, {1000}},
        {"a high soft note", {{5, {{70, 20}}}}, 1, 1, {2000}},
        {"a high loud note: the stereo pair", {{5, {{70, 100}}}}, 1, 1, {3000, 4000}},
        {"both programs",
         {{5, {{40, 1}, {70, 100}}}, {7, {{60, 60}}}},
         2,
         3,
         {1000, 3000, 4000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SoundfontCut cut = cutSoundfont(fixtureFont(), c.played);
        EXPECT_EQ(cut.presets, c.presets);
        EXPECT_EQ(cut.instruments, c.instruments);
        const std::vector<CutSample> samples = samplesOf(cut.bytes);
        // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ(samples.size(), c.samples.size());
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Maps a first point back to the length given in fixtureFont(); the 60 at the end
            // serves both halves of the stereo pair. The first sample is thus expected as {1000,
            // 100, 2, 98}.
            const uint32_t length = c.samples[i] == 1000   ? 100
                                    : c.samples[i] == 2000 ? 80
                                    : c.samples[i] == 5000 ? 40
                                                           : 60;
            EXPECT_EQ(samples[i], (CutSample{c.samples[i], length, 2, length - 2}));
        }
    }
}

TEST(SoundfontCut, RefusesWhatIsNoSoundfontOrLacksAProgram) {
    EXPECT_THROW(cutSoundfont(std::vector<uint8_t>(64, 0), {{5, {{60, 64}}}}), std::runtime_error);
    EXPECT_THROW(cutSoundfont(fixtureFont(), {{9, {{60, 64}}}}), std::runtime_error);
    std::vector<uint8_t> truncated = fixtureFont();
    // The sample headers come last, six records of 46 bytes, 276 in all. Dropping 100 bytes leaves
    // the sizes of shdr and of the chunks around it pointing past the end.
    truncated.resize(truncated.size() - 100);
    EXPECT_THROW(cutSoundfont(truncated, {{5, {{60, 64}}}}), std::runtime_error);
}

TEST(SoundfontCut, TheTunePlaysItsFourPrograms) {
    const PlayedNotes notes = tuneNotes();
    std::set<uint16_t> programs;
    for (const auto& [program, played] : notes) {
        programs.insert(program);
        EXPECT_FALSE(played.empty());
    }
    // Comparing whole sets fails on an extra program as well as on a missing one. Program 0 also
    // collects notes of channels that were never sent a program change, as NoteRecorder starts
    // them all at 0.
    EXPECT_EQ(programs, (std::set<uint16_t>{0, 12, 32, 117}));
}

// The web page's font (build/show.sf2) plays the show's whole MIDI part
// sample for sample as Debian's whole General MIDI font does.
TEST(SoundfontCut, TheCutFontSoundsAsTheWholeFontOverTheShow) {
    if (!fs::exists(sound::DEFAULT_SOUNDFONT)) {
        GTEST_SKIP() << "no " << sound::DEFAULT_SOUNDFONT;
    }
    TempDir dir;
    std::string wav[2];
    const std::string fonts[2] = {sound::DEFAULT_SOUNDFONT, CUT_SOUNDFONT};
    // Both runs differ in their font and capture directory alone; separate directories keep the
    // second midi.wav from replacing the first.
    for (int i = 0; i < 2; ++i) {
        app::Options options;
        options.captureDir = (dir.path() / std::to_string(i)).string();
        fs::create_directories(options.captureDir);
        options.dataDir = SOURCE_DIR "/data";
        options.sound = app::Sound::Midi;
        options.soundfont = fonts[i];
        ASSERT_EQ(capture::runCapture(options, showMain), 0);
        std::string error;
        ASSERT_TRUE(readFile(options.captureDir + "/midi.wav", std::size_t{1} << 30, wav[i], error))
            << error;
    }
    // Two empty or very short recordings would also be equal, so the size is checked first.
    EXPECT_GT(wav[0].size(), 1000000u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both recordings, as EXPECT_EQ
    // would.
    EXPECT_TRUE(wav[0] == wav[1]) << "the cut font's midi.wav differs from the whole font's";
    EXPECT_LT(fs::file_size(CUT_SOUNDFONT), fs::file_size(sound::DEFAULT_SOUNDFONT) / 10);
}
