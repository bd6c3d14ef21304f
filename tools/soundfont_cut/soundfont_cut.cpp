// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/soundfont_cut/soundfont_cut.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

// Points kept before and after each sample: the 46 the format puts after
// every sample, and as many before, so interpolation near either end reads
// what it read in the whole font.
constexpr uint32_t MARGIN_POINTS = 46;
// The two ranges decide which notes a zone takes. GEN_INSTRUMENT links a preset zone to an
// instrument and GEN_SAMPLE_ID an instrument zone to a sample; these two hold record indices, so
// they are rewritten when zones are copied.
constexpr uint16_t GEN_KEY_RANGE = 43;
constexpr uint16_t GEN_VELOCITY_RANGE = 44;
constexpr uint16_t GEN_INSTRUMENT = 41;
constexpr uint16_t GEN_SAMPLE_ID = 53;
constexpr uint16_t MELODIC_BANK = 0;

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
// Each byte is widened to unsigned before its shift: as an int, a top byte of 0x80 or more would
// be moved into the sign bit.
uint32_t u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// data points into the file's bytes, which must outlive the chunk. size is the body alone, without
// the 8-byte header or the pad byte.
struct Chunk {
    std::string id;
    const uint8_t* data;
    uint32_t size;
};

// The chunks inside a LIST (or RIFF) body.
std::vector<Chunk> chunksOf(const uint8_t* data, uint32_t size) {
    std::vector<Chunk> chunks;
    uint32_t at = 0;
    while (at + 8 <= size) {
        const uint32_t length = u32(data + at + 4);
        if (length > size - at - 8) {
            throw std::runtime_error("a chunk runs past the end of the file");
        }
        chunks.push_back(
            {std::string(reinterpret_cast<const char*>(data + at), 4), data + at + 8, length});
        // An odd body is followed by a pad byte its length leaves out: length 5 moves on 14 bytes.
        // Fewer than 8 bytes left at the end are ignored.
        at += 8 + length + (length & 1);
    }
    return chunks;
}

const Chunk& find(const std::vector<Chunk>& chunks, const std::string& id, const char* what) {
    for (const Chunk& c : chunks) {
        if (c.id == id) {
            return c;
        }
    }
    throw std::runtime_error(std::string("no ") + what + " in the file");
}

// A LIST chunk's own chunks, by its type.
std::vector<Chunk> list(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& c : chunks) {
        if (c.id == "LIST" && c.size >= 4 && std::memcmp(c.data, type.data(), 4) == 0) {
            return chunksOf(c.data + 4, c.size - 4);
        }
    }
    throw std::runtime_error("no " + type + " list in the file");
}

// Fixed-size records of a pdta chunk.
struct Records {
    const uint8_t* data;
    std::size_t size;
    std::size_t count;
    const uint8_t* at(std::size_t i) const { return data + i * size; }
};

// Refuses an empty chunk as well as a ragged one, so count is at least 1 and callers can read the
// closing record at count - 1.
Records records(const std::vector<Chunk>& pdta, const char* id, std::size_t size) {
    const Chunk& c = find(pdta, id, id);
    if (c.size % size != 0 || c.size / size < 1) {
        throw std::runtime_error(std::string(id) + " is not a whole number of records");
    }
    return Records{c.data, size, c.size / size};
}

void append(std::vector<uint8_t>& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// The size written leaves out the pad byte, matching the step in chunksOf: a 5-byte body gives
// size 5 and takes 14 bytes in all.
void appendChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    append(out, id, 4);
    uint8_t size[4];
    put32(size, static_cast<uint32_t>(body.size()));
    append(out, size, 4);
    append(out, body.data(), body.size());
    if (body.size() & 1) {
        out.push_back(0);
    }
}

std::vector<uint8_t> listBody(const char* type, const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> body(type, type + 4);
    append(body, chunks.data(), chunks.size());
    return body;
}

// The zones of preset or instrument i: bag records [first, last) and, per
// bag, generator and modulator records.
struct Zones {
    std::size_t firstBag, lastBag;
};

// A header stores only its first bag; the end is the next header's first, so i must not be the
// closing record. Headers holding 12 and 15 give bags 12, 13 and 14. Bag 15 must exist too,
// because it tells where the entries of bag 14 end. bagField is the byte offset of that index in
// the header.
Zones zonesOf(const Records& headers, std::size_t i, std::size_t bagField, const Records& bags) {
    const std::size_t first = u16(headers.at(i) + bagField);
    const std::size_t last = u16(headers.at(i + 1) + bagField);
    if (first > last || last >= bags.count) {
        throw std::runtime_error("a zone index runs past its list");
    }
    return Zones{first, last};
}

// One zone: its generators [first, last), what it links to (an instrument
// or a sample; none: the global zone) and the notes it takes.
struct Zone {
    std::size_t bag;
    bool global = true;
    uint16_t link = 0;
    uint8_t keyLow = 0, keyHigh = 127, velocityLow = 0, velocityHigh = 127;

    bool takes(const KeyVelocity& note) const {
        return note.first >= keyLow && note.first <= keyHigh && note.second >= velocityLow &&
               note.second <= velocityHigh;
    }
};

// Reads the zones without filtering them by note. linkGen tells which level is being read, and a
// zone where it does not appear stays global.
std::vector<Zone> zonesIn(const Zones& zones, const Records& bags, const Records& gens,
                          uint16_t linkGen) {
    std::vector<Zone> out;
    for (std::size_t b = zones.firstBag; b < zones.lastBag; ++b) {
        const std::size_t g0 = u16(bags.at(b)), g1 = u16(bags.at(b + 1));
        if (g0 > g1 || g1 >= gens.count) {
            throw std::runtime_error("a zone's generators run past their list");
        }
        Zone zone{b};
        for (std::size_t g = g0; g < g1; ++g) {
            const uint16_t oper = u16(gens.at(g));
            const uint8_t* amount = gens.at(g) + 2;
            if (oper == linkGen) {
                zone.global = false;
                zone.link = u16(amount);
            } else if (oper == GEN_KEY_RANGE) {
                zone.keyLow = amount[0];
                zone.keyHigh = amount[1];
            } else if (oper == GEN_VELOCITY_RANGE) {
                zone.velocityLow = amount[0];
                zone.velocityHigh = amount[1];
            }
        }
        out.push_back(zone);
    }
    return out;
}

// Copies one zone into new bag, generator and modulator lists, its link
// given its new index.
void copyZone(std::size_t b, const Records& bags, const Records& gens, const Records& mods,
              uint16_t linkGen, const std::map<uint16_t, uint16_t>& newIndex,
              std::vector<uint8_t>& outBags, std::vector<uint8_t>& outGens,
              std::vector<uint8_t>& outMods) {
    uint8_t bag[4];
    // The bag tells where this zone's entries start, so it is filled in before they are appended:
    // 48 bytes of generators already out make the start 12.
    put16(bag, static_cast<uint16_t>(outGens.size() / 4));
    put16(bag + 2, static_cast<uint16_t>(outMods.size() / 10));
    append(outBags, bag, 4);
    const std::size_t g0 = u16(bags.at(b)), g1 = u16(bags.at(b + 1));
    const std::size_t m0 = u16(bags.at(b) + 2), m1 = u16(bags.at(b + 1) + 2);
    if (m0 > m1 || m1 >= mods.count) {
        throw std::runtime_error("a zone's modulators run past their list");
    }
    for (std::size_t g = g0; g < g1; ++g) {
        uint8_t gen[4];
        std::memcpy(gen, gens.at(g), 4);
        if (u16(gen) == linkGen) {
            // at() throws for a link the map lacks, so a linked zone may be copied only if its
            // target was kept.
            put16(gen + 2, newIndex.at(u16(gen + 2)));
        }
        append(outGens, gen, 4);
    }
    append(outMods, mods.at(m0), (m1 - m0) * 10);
}

// The terminal records that close each list.
void closeLists(std::vector<uint8_t>& bags, std::vector<uint8_t>& gens,
                std::vector<uint8_t>& mods) {
    uint8_t bag[4];
    // The closing bag gives the last kept zone its end, so it is filled in before the zero records
    // go on: after 40 generators it holds 40, the index of the closing one.
    put16(bag, static_cast<uint16_t>(gens.size() / 4));
    put16(bag + 2, static_cast<uint16_t>(mods.size() / 10));
    append(bags, bag, 4);
    gens.insert(gens.end(), 4, 0);
    mods.insert(mods.end(), 10, 0);
}

// Presets or instruments written anew: the headers kept, each pointing at its
// first zone, with the zones kept of it, then the file's closing header.
struct Level {
    std::vector<uint8_t> headers, bags, gens, mods;
};

// kept pairs an old header index with the old bags to copy for it. Its order becomes the new
// numbering, so instruments must come in the order newInstrument counts them.
Level writeLevel(const Records& headers, std::size_t bagField,
                 const std::vector<std::pair<std::size_t, std::vector<std::size_t>>>& kept,
                 const Records& bags, const Records& gens, const Records& mods, uint16_t linkGen,
                 const std::map<uint16_t, uint16_t>& newIndex) {
    Level out;
    auto header = [&](std::size_t i) {
        std::vector<uint8_t> record(headers.at(i), headers.at(i) + headers.size);
        // Runs before the header's zones are copied, so the number of bags so far is the index of
        // its first one.
        put16(record.data() + bagField, static_cast<uint16_t>(out.bags.size() / 4));
        append(out.headers, record.data(), record.size());
    };
    for (const auto& [i, zones] : kept) {
        header(i);
        for (std::size_t b : zones) {
            copyZone(b, bags, gens, mods, linkGen, newIndex, out.bags, out.gens, out.mods);
        }
    }
    // Comes after the last zone and before closeLists, so the closing header points at the closing
    // bag and bounds the last entry's zones.
    header(headers.count - 1);
    closeLists(out.bags, out.gens, out.mods);
    return out;
}

} // namespace

// Selection runs downwards: the notes choose presets and their zones, those choose instruments and
// their zones, and those the samples. The kept records are then renumbered, and each level is
// written with the new indices of the level below. The chunks and records used on the way are
// views into file, while the returned bytes are a copy. Broken structure or a played program
// without a preset throws std::runtime_error.
SoundfontCut cutSoundfont(const std::vector<uint8_t>& file, const PlayedNotes& played) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "sfbk", 4) != 0) {
        throw std::runtime_error("not a SoundFont 2 file");
    }
    // The RIFF size counts what follows its 8-byte header; a stated size beyond the file is cut
    // back to the bytes present. The 4 taken off next is the sfbk tag.
    const uint32_t riffSize = std::min<uint32_t>(u32(file.data() + 4), file.size() - 8);
    const std::vector<Chunk> top = chunksOf(file.data() + 12, riffSize - 4);
    const std::vector<Chunk> info = list(top, "INFO");
    const std::vector<Chunk> sdta = list(top, "sdta");
    const std::vector<Chunk> pdta = list(top, "pdta");
    const Chunk& smpl = find(sdta, "smpl", "sample data");
    // sm24 is optional, so it is looked for here and not with find, which throws. It holds one
    // extra low byte for each point of smpl.
    const Chunk* sm24 = nullptr;
    for (const Chunk& c : sdta) {
        if (c.id == "sm24") {
            sm24 = &c;
        }
    }
    const Records phdr = records(pdta, "phdr", 38);
    const Records pbag = records(pdta, "pbag", 4);
    const Records pmod = records(pdta, "pmod", 10);
    const Records pgen = records(pdta, "pgen", 4);
    const Records inst = records(pdta, "inst", 22);
    const Records ibag = records(pdta, "ibag", 4);
    const Records imod = records(pdta, "imod", 10);
    const Records igen = records(pdta, "igen", 4);
    const Records shdr = records(pdta, "shdr", 46);
    const uint32_t points = smpl.size / 2;

    // The presets kept, in the file's order, and the zones the notes fall in:
    // the preset's, then its instruments' (each instrument hears the notes
    // its preset zones let through).
    std::vector<std::size_t> presets;
    std::map<std::size_t, std::vector<std::size_t>> presetBags;
    std::map<uint16_t, std::set<KeyVelocity>> instrumentNotes;
    std::set<uint16_t> found;
    for (std::size_t p = 0; p + 1 < phdr.count; ++p) {
        const uint16_t program = u16(phdr.at(p) + 20);
        const auto notes = played.find(program);
        // The order of the tests matters: found takes a program only once bank and notes have
        // matched. A second match for the same program is skipped, so the first in the file wins.
        if (u16(phdr.at(p) + 22) != MELODIC_BANK || notes == played.end() ||
            !found.insert(program).second) {
            continue;
        }
        presets.push_back(p);
        for (const Zone& zone : zonesIn(zonesOf(phdr, p, 24, pbag), pbag, pgen, GEN_INSTRUMENT)) {
            std::set<KeyVelocity> taken;
            for (const KeyVelocity& note : notes->second) {
                if (zone.takes(note)) {
                    taken.insert(note);
                }
            }
            // A global zone is kept whatever its ranges, because its generators are defaults for
            // the preset's other zones. It names no instrument, so it passes no notes down.
            if (zone.global || !taken.empty()) {
                presetBags[p].push_back(zone.bag);
            }
            if (!zone.global && !taken.empty()) {
                if (zone.link + 1u >= inst.count) {
                    throw std::runtime_error("a preset names an instrument the file has not");
                }
                // Zones and presets may share an instrument; it is written once, with the zones
                // that their notes together need.
                instrumentNotes[zone.link].insert(taken.begin(), taken.end());
            }
        }
    }
    for (const auto& [program, notes] : played) {
        if (found.count(program) == 0) {
            throw std::runtime_error("no preset for program " + std::to_string(program));
        }
    }
    std::set<uint16_t> instruments;
    std::map<uint16_t, std::vector<std::size_t>> instrumentBags;
    std::set<uint16_t> samples;
    for (const auto& [i, notes] : instrumentNotes) {
        instruments.insert(i);
        for (const Zone& zone : zonesIn(zonesOf(inst, i, 20, ibag), ibag, igen, GEN_SAMPLE_ID)) {
            const bool hit = std::any_of(notes.begin(), notes.end(),
                                         [&](const KeyVelocity& n) { return zone.takes(n); });
            if (zone.global || hit) {
                instrumentBags[i].push_back(zone.bag);
            }
            if (!zone.global && hit) {
                samples.insert(zone.link);
            }
        }
    }
    // Stereo partners sound together.
    for (std::set<uint16_t> more = samples; !more.empty();) {
        std::set<uint16_t> next;
        for (uint16_t s : more) {
            if (s + 1u >= shdr.count) {
                throw std::runtime_error("an instrument names a sample the file has not");
            }
            const uint16_t type = u16(shdr.at(s) + 44);
            const uint16_t partner = u16(shdr.at(s) + 42);
            // Bits 1 to 3 mark a right, left or linked sample. Only a partner new to samples goes
            // to the next round, so two halves naming each other, 7 and 8, end the loop. A partner
            // index out of range is ignored.
            if ((type & 0x0E) != 0 && partner + 1u < shdr.count && samples.insert(partner).second) {
                next.insert(partner);
            }
        }
        more = std::move(next);
    }

    // Numbers run from 0 in rising old order: instruments 3, 8 and 20 become 0, 1 and 2. The
    // headers are written in the same order further down, and samples are handled alike; the two
    // orders must stay in step.
    std::map<uint16_t, uint16_t> newInstrument;
    for (uint16_t i : instruments) {
        newInstrument.emplace(i, static_cast<uint16_t>(newInstrument.size()));
    }
    std::map<uint16_t, uint16_t> newSample;
    for (uint16_t s : samples) {
        newSample.emplace(s, static_cast<uint16_t>(newSample.size()));
    }

    // Sample data: each sample with its margins, in the file's order.
    std::vector<uint8_t> outSmpl;
    std::vector<uint8_t> outSm24;
    std::vector<uint8_t> outShdr;
    for (uint16_t s : samples) {
        uint8_t header[46];
        std::memcpy(header, shdr.at(s), 46);
        const uint32_t start = u32(header + 20);
        const uint32_t end = u32(header + 24);
        if (start > end || end > points) {
            throw std::runtime_error("a sample runs past the sample data");
        }
        const uint32_t from = start > MARGIN_POINTS ? start - MARGIN_POINTS : 0;
        const uint32_t to = std::min(points, end + MARGIN_POINTS);
        // How far the sample moves. With 1000 points already out and start 5000, from is 4954 and
        // shift is 1000 + 46 - 5000 = -3954, so the new start is 1046. It is signed because
        // samples can move down.
        const auto shift = static_cast<int64_t>(outSmpl.size() / 2) + (start - from) - start;
        append(outSmpl, smpl.data + 2 * std::size_t{from}, 2 * std::size_t{to - from});
        // Zeros fill a margin the source cannot: with 10000 points and an end of 9980, 20 points
        // after the end are copied and 26 filled, 46 in all.
        outSmpl.insert(outSmpl.end(), 2 * std::size_t{end + MARGIN_POINTS - to}, 0);
        if (sm24 != nullptr) {
            append(outSm24, sm24->data + from, std::min<std::size_t>(to, sm24->size) - from);
            // Keeps sm24 at one byte per point of smpl, with zeros where the margin was filled, so
            // the next sample starts at the same point in both.
            outSm24.resize(outSmpl.size() / 2, 0);
        }
        // Start, end and both loop points are absolute positions in smpl, so all four move by the
        // same shift and the loop keeps its place in the sample.
        for (int field = 0; field < 4; ++field) {
            put32(header + 20 + 4 * field,
                  static_cast<uint32_t>(u32(header + 20 + 4 * field) + shift));
        }
        const uint16_t type = u16(header + 44);
        if ((type & 0x0E) != 0) {
            const auto partner = newSample.find(u16(header + 42));
            // The link must carry the partner's new number; 0 goes in when the old index was out
            // of range and no partner was kept.
            put16(header + 42, partner != newSample.end() ? partner->second : 0);
        }
        append(outShdr, header, 46);
    }
    append(outShdr, shdr.at(shdr.count - 1), 46);

    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> keptInstruments;
    for (uint16_t i : instruments) {
        keptInstruments.emplace_back(i, instrumentBags[i]);
    }
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> keptPresets;
    for (std::size_t p : presets) {
        keptPresets.emplace_back(p, presetBags[p]);
    }
    const Level instrumentLevel =
        writeLevel(inst, 20, keptInstruments, ibag, igen, imod, GEN_SAMPLE_ID, newSample);
    const Level presetLevel =
        writeLevel(phdr, 24, keptPresets, pbag, pgen, pmod, GEN_INSTRUMENT, newInstrument);

    std::vector<uint8_t> infoChunks;
    for (const Chunk& c : info) {
        appendChunk(infoChunks, c.id.c_str(), std::vector<uint8_t>(c.data, c.data + c.size));
    }
    std::vector<uint8_t> sdtaChunks;
    appendChunk(sdtaChunks, "smpl", outSmpl);
    if (sm24 != nullptr) {
        appendChunk(sdtaChunks, "sm24", outSm24);
    }
    std::vector<uint8_t> pdtaChunks;
    // The format fixes the order of the chunks in pdta, so these calls must not be rearranged.
    appendChunk(pdtaChunks, "phdr", presetLevel.headers);
    appendChunk(pdtaChunks, "pbag", presetLevel.bags);
    appendChunk(pdtaChunks, "pmod", presetLevel.mods);
    appendChunk(pdtaChunks, "pgen", presetLevel.gens);
    appendChunk(pdtaChunks, "inst", instrumentLevel.headers);
    appendChunk(pdtaChunks, "ibag", instrumentLevel.bags);
    appendChunk(pdtaChunks, "imod", instrumentLevel.mods);
    appendChunk(pdtaChunks, "igen", instrumentLevel.gens);
    appendChunk(pdtaChunks, "shdr", outShdr);

    std::vector<uint8_t> body = {'s', 'f', 'b', 'k'};
    appendChunk(body, "LIST", listBody("INFO", infoChunks));
    appendChunk(body, "LIST", listBody("sdta", sdtaChunks));
    appendChunk(body, "LIST", listBody("pdta", pdtaChunks));
    SoundfontCut cut;
    appendChunk(cut.bytes, "RIFF", body);
    // The counts leave out the closing records written at the end of each list.
    cut.presets = presets.size();
    cut.instruments = instruments.size();
    cut.samples = samples.size();
    return cut;
}
