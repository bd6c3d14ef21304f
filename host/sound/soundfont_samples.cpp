// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/soundfont_samples.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::sound {

namespace {

// The header records' sizes and the generators read, as SoundFont 2.04
// files lay them out.
constexpr std::size_t PRESET_HEADER = 38;
constexpr std::size_t BAG = 4;
constexpr std::size_t GENERATOR = 4;
constexpr std::size_t INSTRUMENT_HEADER = 22;
constexpr std::size_t SAMPLE_HEADER = 46;
// In a preset's zone this generator's amount is the index of an instrument; SAMPLE_ID does the
// same for a sample in an instrument's zone.
constexpr uint16_t INSTRUMENT = 41;
constexpr uint16_t SAMPLE_ID = 53;
// Generators that move where a voice starts, ends and loops in the data,
// in points, and those that do it in 32,768s of points.
constexpr uint16_t FINE_OFFSETS[] = {0, 1, 2, 3};
constexpr uint16_t COARSE_OFFSETS[] = {4, 12, 45, 50};
// Silent points a SoundFont 2 file holds after each sample, and a few more
// on both sides for the interpolation's neighbours.
constexpr uint64_t SILENCE_AFTER = 46;
constexpr uint64_t NEIGHBOURS = 8;

// Put together byte by byte, lowest first, so the fields may lie at any alignment and the host's
// byte order does not matter.
uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Owns the descriptor. A failed open leaves it negative, size() then gives 0, and the caller's
// length check turns the file down before anything is read.
class File {
  public:
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    uint64_t size() const {
        struct stat st {};
        return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? uint64_t(st.st_size) : 0;
    }
    bool read(uint64_t at, void* to, std::size_t bytes) const {
        auto* out = static_cast<uint8_t*>(to);
        // pread may return fewer bytes than asked for, so it is repeated from where it stopped.
        // The end of the file counts as a failure like an error does, and the buffer may then be
        // partly filled.
        while (bytes > 0) {
            const ssize_t got = ::pread(fd_, out, bytes, off_t(at));
            if (got <= 0) {
                return false;
            }
            out += got;
            at += uint64_t(got);
            bytes -= std::size_t(got);
        }
        return true;
    }

  private:
    int fd_;
};

// A run of fixed-size records in the preset data.
struct Records {
    // A view into the list's bytes, not a copy: the vector must outlive it and must not be
    // resized. Indexing checks no bounds, so callers compare with count first.
    const uint8_t* data = nullptr;
    std::size_t count = 0;
    std::size_t size = 0;
    const uint8_t* operator[](std::size_t i) const { return data + i * size; }
};

struct Headers {
    Records presets, presetBags, presetGenerators, instruments, instrumentBags,
        instrumentGenerators, samples;
    // Kept as an offset because the patches need places in the file, which a pointer into memory
    // cannot give.
    std::size_t samplesAt = 0; // where the sample headers start in the list
};

// The records of the 'pdta' list, each kind the right size and present.
std::optional<Headers> headersIn(const std::vector<uint8_t>& list) {
    Headers h;
    const struct {
        const char* id;
        std::size_t size;
        Records* into;
    } kinds[] = {
        {"phdr", PRESET_HEADER, &h.presets},      {"pbag", BAG, &h.presetBags},
        {"pgen", GENERATOR, &h.presetGenerators}, {"inst", INSTRUMENT_HEADER, &h.instruments},
        {"ibag", BAG, &h.instrumentBags},         {"igen", GENERATOR, &h.instrumentGenerators},
        {"shdr", SAMPLE_HEADER, &h.samples}};
    // The first four bytes are the list's own type, so its chunks start at 4. An empty list skips
    // the loop and is refused by the count check below.
    for (std::size_t at = 4; at + 8 <= list.size();) {
        const uint32_t bytes = u32(&list[at + 4]);
        // The loop's condition keeps this subtraction from wrapping, and the check keeps the
        // records taken below inside the list.
        if (bytes > list.size() - at - 8) {
            return std::nullopt;
        }
        for (const auto& kind : kinds) {
            if (std::memcmp(&list[at], kind.id, 4) == 0) {
                if (bytes % kind.size != 0) {
                    return std::nullopt;
                }
                *kind.into = Records{&list[at + 8], bytes / kind.size, kind.size};
                h.samplesAt = kind.into == &h.samples ? at + 8 : h.samplesAt;
            }
        }
        // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + bytes + (bytes & 1);
    }
    for (const Records* r : {&h.presets, &h.presetBags, &h.presetGenerators, &h.instruments,
                             &h.instrumentBags, &h.instrumentGenerators, &h.samples}) {
        // A kind that was not found still has a count of 0 and is refused here too.
        if (r->count < 2) { // every kind ends with a terminal record
            return std::nullopt;
        }
    }
    return h;
}

// Generators [first, end) of bag b in bags, within the generators.
bool generatorsOf(const Records& bags, std::size_t b, const Records& generators, std::size_t& first,
                  std::size_t& end) {
    // A bag holds only where its generators start; they end where the next bag's start, so the
    // terminal bag has none of its own.
    if (b + 1 >= bags.count) {
        return false;
    }
    first = u16(bags[b]);
    end = u16(bags[b + 1]);
    return first <= end && end <= generators.count;
}

// How far the instrument zones' address offsets may move a voice's reads,
// in points.
uint64_t offsetReach(const uint8_t* generator) {
    const uint16_t op = u16(generator);
    const int16_t amount = int16_t(u16(generator + 2));
    for (uint16_t fine : FINE_OFFSETS) {
        if (op == fine) {
            // The direction is dropped, since the caller widens the range on both sides. The
            // amount is promoted to int first, so -32768 has an absolute value too.
            return uint64_t(std::abs(amount));
        }
    }
    for (uint16_t coarse : COARSE_OFFSETS) {
        if (op == coarse) {
            // A coarse amount of -2 reaches 65,536 points.
            return 32768 * uint64_t(std::abs(amount));
        }
    }
    return 0;
}

// Each sample the instrument's zones play, with how far offsets reach.
bool instrumentSamples(const Headers& h, std::size_t instrument,
                       std::vector<std::pair<std::size_t, uint64_t>>& out) {
    if (instrument + 1 >= h.instruments.count) {
        return false;
    }
    // The index of the first bag follows the 20-byte name. As with bags, the next record's index
    // is the end, which is why the terminal instrument is refused above.
    const std::size_t firstBag = u16(h.instruments[instrument] + 20);
    const std::size_t endBag = u16(h.instruments[instrument + 1] + 20);
    uint64_t globalReach = 0;
    for (std::size_t b = firstBag; b < endBag; ++b) {
        std::size_t first = 0, end = 0;
        if (!generatorsOf(h.instrumentBags, b, h.instrumentGenerators, first, end)) {
            return false;
        }
        uint64_t reach = 0;
        std::optional<std::size_t> sample;
        for (std::size_t g = first; g < end; ++g) {
            const uint8_t* gen = h.instrumentGenerators[g];
            // Offsets are added up whatever they move, giving an upper bound: too large a reach
            // only reads more of the file, too small a one would leave out points a voice plays.
            reach += offsetReach(gen);
            if (u16(gen) == SAMPLE_ID) {
                sample = u16(gen + 2);
            }
        }
        if (!sample) {
            // Only the first zone can be global; a later one without a sample is passed over and
            // leaves globalReach alone.
            globalReach = b == firstBag ? reach : globalReach; // a global zone comes first
        } else if (*sample + 1 < h.samples.count) {
            // With a global reach of 100 and 20 of the zone's own, the sample gets 120. An index
            // at or past the terminal header adds nothing, and the file is still accepted.
            out.emplace_back(*sample, globalReach + reach);
        }
    }
    return true;
}

} // namespace

// Walks the file's chunks first, then follows each wanted program from preset to instrument to
// sample, and last turns the samples found into patches and byte ranges. Of the sample data only
// the place is noted; the preset data is read whole. A damaged structure met on the way gives
// nothing rather than a partial result.
std::optional<SoundfontSamples> soundfontSamples(const std::string& path,
                                                 std::span<const uint8_t> programs) {
    const File file(path);
    const uint64_t fileSize = file.size();
    uint8_t riff[12];
    if (fileSize < 12 || !file.read(0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "sfbk", 4) != 0) {
        return std::nullopt;
    }
    SoundfontSamples result;
    std::vector<uint8_t> presetData;
    uint64_t presetDataAt = 0;
    for (uint64_t at = 12; at + 12 <= fileSize;) {
        uint8_t head[12];
        if (!file.read(at, head, 12)) {
            return std::nullopt;
        }
        const uint64_t bytes = u32(head + 4);
        // A chunk that claims to run past the end of the file is refused, which also bounds the
        // memory taken for the preset data below.
        if (bytes > fileSize - at - 8) {
            return std::nullopt;
        }
        if (std::memcmp(head, "LIST", 4) == 0 && std::memcmp(head + 8, "sdta", 4) == 0) {
            for (uint64_t sub = at + 12; sub + 8 <= at + 8 + bytes;) {
                uint8_t subHead[8];
                if (!file.read(sub, subHead, 8)) {
                    return std::nullopt;
                }
                const uint64_t subBytes = u32(subHead + 4);
                if (std::memcmp(subHead, "smpl", 4) == 0) {
                    result.dataStart = sub + 8;
                    result.dataBytes = std::min(subBytes, fileSize - sub - 8);
                }
                sub += 8 + subBytes + (subBytes & 1);
            }
        } else if (std::memcmp(head, "LIST", 4) == 0 && std::memcmp(head + 8, "pdta", 4) == 0) {
            presetData.resize(std::size_t(bytes));
            presetDataAt = at + 8;
            if (!file.read(at + 8, presetData.data(), presetData.size())) {
                return std::nullopt;
            }
        }
        at += 8 + bytes + (bytes & 1);
    }
    // Parsed only after the walk, so the two lists may come in either order. The records point
    // into presetData, which must stay unchanged from here on.
    const std::optional<Headers> headers = headersIn(presetData);
    if (result.dataBytes == 0 || !headers) {
        return std::nullopt;
    }
    const Headers& h = *headers;

    std::vector<std::pair<std::size_t, uint64_t>> samples;
    // The terminal preset is left out as a program, but its bag index ends the last real preset's
    // zones.
    for (std::size_t p = 0; p + 1 < h.presets.count; ++p) {
        const uint16_t program = u16(h.presets[p] + 20);
        const uint16_t bank = u16(h.presets[p] + 22);
        if (bank != 0 || std::find(programs.begin(), programs.end(), program) == programs.end()) {
            continue;
        }
        for (std::size_t b = u16(h.presets[p] + 24); b < u16(h.presets[p + 1] + 24); ++b) {
            std::size_t first = 0, end = 0;
            if (!generatorsOf(h.presetBags, b, h.presetGenerators, first, end)) {
                return std::nullopt;
            }
            for (std::size_t g = first; g < end; ++g) {
                const uint8_t* gen = h.presetGenerators[g];
                if (u16(gen) == INSTRUMENT && !instrumentSamples(h, u16(gen + 2), samples)) {
                    return std::nullopt;
                }
            }
        }
    }

    // Several zones may play the same sample, so the list can hold duplicates; one flag per header
    // settles which are played at all.
    std::vector<bool> played(h.samples.count, false);
    for (const auto& sample : samples) {
        played[sample.first] = true;
    }
    for (std::size_t s = 0; s + 1 < h.samples.count; ++s) {
        if (!played[s]) {
            // The loop's start and end are at 28 and 32 in a header, so one patch of 8 bytes
            // covers both. Going through the headers in order leaves the patches sorted, as the
            // search in patch() requires.
            SoundfontSamples::Patch patch{presetDataAt + h.samplesAt + s * SAMPLE_HEADER + 28, {}};
            std::copy_n(h.samples[s] + 20, 4, patch.bytes.begin()); // its start
            std::copy_n(h.samples[s] + 20, 4, patch.bytes.begin() + 4);
            result.emptyLoops.push_back(patch);
        }
    }

    // Headers count in 16-bit points from the start of the data, while ranges are in bytes of the
    // file, hence the factor of 2 here and below.
    const uint64_t points = result.dataBytes / 2;
    std::vector<SoundfontSamples::Range> ranges;
    for (const auto& [s, reach] : samples) {
        const uint8_t* header = h.samples[s];
        const uint64_t start = u32(header + 20), end = u32(header + 24);
        const uint64_t loopStart = u32(header + 28), loopEnd = u32(header + 32);
        // The loop's fields are not taken to lie within the sample: the range covers whichever
        // reaches further on each side.
        const uint64_t from = std::min(start, loopStart);
        const uint64_t to = std::max(end, loopEnd) + SILENCE_AFTER;
        const uint64_t margin = NEIGHBOURS + reach;
        // For a sample from 1000 to 5000 with its loop inside and no reach, first is 992 and last
        // 5046 + 8 = 5054. Near the start it stops at 0, as the unsigned subtraction would wrap.
        const uint64_t first = from > margin ? from - margin : 0;
        const uint64_t last = std::min(points, to + margin);
        // A sample that lies wholly past the data gives no range.
        if (first < last) {
            ranges.push_back({result.dataStart + 2 * first, result.dataStart + 2 * last});
        }
    }
    // Sorted by start, so that the merge below need only compare each range with the last one
    // kept.
    std::sort(ranges.begin(), ranges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& r : ranges) {
        if (!result.needed.empty() && r.first <= result.needed.back().end) {
            // The larger end is kept because a range may lie wholly inside the one before. Ranges
            // that only touch are joined too: [0, 100) and [100, 200) become [0, 200).
            result.needed.back().end = std::max(result.needed.back().end, r.end);
        } else {
            result.needed.push_back(r);
        }
    }
    return result;
}

void SoundfontSamples::patch(uint64_t first, uint8_t* bytes, uint64_t count) const {
    const uint64_t end = first + count;
    // Finds the first patch that ends after first. With a patch at 100 and first at 104, the patch
    // is kept and its last four bytes go to bytes[0] to bytes[3].
    auto p = std::lower_bound(emptyLoops.begin(), emptyLoops.end(), first,
                              [](const Patch& patch, uint64_t at) { return patch.at + 8 <= at; });
    for (; p != emptyLoops.end() && p->at < end; ++p) {
        for (uint64_t i = 0; i < 8; ++i) {
            // Checked byte by byte, since a patch may straddle either edge of the caller's block;
            // the rest of it is put in when the neighbouring block is patched.
            if (p->at + i >= first && p->at + i < end) {
                bytes[p->at + i - first] = p->bytes[i];
            }
        }
    }
}

} // namespace host::sound
