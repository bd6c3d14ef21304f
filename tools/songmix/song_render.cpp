// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songmix/song_render.h"

#include "host/sound/fm_chip.h"
#include "music/instruments.h"
#include "music/music.h"
#include "music/sequencer.h"
#include "music/song_format.h"
#include "platform/machine.h"

#include <functional>
#include <memory>

using namespace host;

namespace songmix {

namespace {

// Plays a song block through the sequencer and turns its chip writes into audio and a list of
// key-ons. renderSong builds one emulated chip for the full mix and one per track mask, and Fanout
// passes each register write to all of them. playSong calls back before each tick, so the chips
// first render up to that tick's sample and then receive its writes. trackChannelMasks and
// passTicks read a block without playing it, for the masks and the length of a pass.
constexpr uint8_t KEY_BLOCK = 0xB0;
constexpr uint8_t KEY_ON = 0x20;
constexpr uint8_t FM_CHANNELS = 9;

// One emulator hearing some of the channels: key-ons of the others are
// turned into key-offs, so they never sound.
struct HeardChip {
    explicit HeardChip(uint16_t heard) : channels(heard) {}
    host::sound::FmChip chip{RATE_HZ};
    uint16_t channels;
    std::vector<int16_t> samples;
    uint64_t done = 0;

    // Clears just the key-on bit, so pitch and voice settings still reach the chip. With channels
    // 2 and 3 heard (0x0C), 0x31 written to register 0xB4 becomes 0x11.
    void write(uint8_t reg, uint8_t value) {
        if (reg >= KEY_BLOCK && reg < KEY_BLOCK + FM_CHANNELS &&
            !(channels & 1u << (reg - KEY_BLOCK))) {
            value &= static_cast<uint8_t>(~KEY_ON);
        }
        chip.oplWrite(reg, value);
    }
    void renderTo(uint64_t sample) {
        if (sample > done) {
            const std::size_t at = samples.size();
            // Two samples per frame. The address is taken after resizing, since growth can move
            // the buffer.
            samples.resize(at + 2 * (sample - done));
            chip.render(samples.data() + at, static_cast<uint32_t>(sample - done));
            done = sample;
        }
    }
};

// Pitch back from the key register and the F-number of the chip's image.
uint8_t noteOf(uint8_t keyBlock, uint8_t pitchLow) {
    // For keyBlock 0x31 the low two bits put 0x100 on top of pitchLow, and the next three give
    // block 4, or 48 semitones. An F-number that is not in the table exactly ends as note 0.
    const uint16_t fnumber = static_cast<uint16_t>((keyBlock & 0x03) << 8 | pitchLow);
    for (uint8_t semitone = 0; semitone < 12; ++semitone) {
        if (FNUMBER_TABLE[semitone] == fnumber) {
            return static_cast<uint8_t>(((keyBlock >> 2) & 0x07) * 12 + semitone + NOTE_OFFSET);
        }
    }
    return 0;
}

class Fanout : public platform::OplSink {
  public:
    Fanout(std::vector<std::unique_ptr<HeardChip>>& chips, std::vector<KeyOn>& keyOns)
        : chips_(chips), keyOns_(keyOns) {}
    uint64_t tick = 0;

    void oplWrite(uint8_t reg, uint8_t value) override {
        // A key-on's pitch needs the low byte kept here from register 0xA0 plus the channel, so
        // that write must come before the key-on.
        registers_[reg] = value;
        if (reg >= KEY_BLOCK && reg < KEY_BLOCK + FM_CHANNELS && (value & KEY_ON)) {
            const uint8_t channel = static_cast<uint8_t>(reg - KEY_BLOCK);
            keyOns_.push_back({tick, channel, noteOf(value, registers_[0xA0 + channel])});
        }
        for (auto& chip : chips_) {
            chip->write(reg, value);
        }
    }

  private:
    std::vector<std::unique_ptr<HeardChip>>& chips_;
    std::vector<KeyOn>& keyOns_;
    uint8_t registers_[256] = {};
};

} // namespace

std::vector<uint16_t> trackChannelMasks(const std::vector<uint8_t>& block) {
    // Walk each stream from its first event to its loop byte.
    std::vector<uint16_t> masks(SONG_TRACKS, 0);
    const std::size_t table = block.size() - TRACK_TABLE_BYTES;
    for (unsigned t = 0; t < SONG_TRACKS; ++t) {
        // Bytes 2 and 3 of a track's entry hold its stream's offset, low byte first.
        std::size_t at = block[table + t * TRACK_BYTES + 2] | block[table + t * TRACK_BYTES + 3]
                                                                  << 8;
        while (at < table) {
            const uint8_t event = block[at++];
            if (event <= NOTE_EVENT_LAST) {
                // The high half of a note event is its channel, so 0x35 sets bit 3.
                masks[t] = static_cast<uint16_t>(masks[t] | 1u << (event >> 4));
                at += (block[at] & NOTE_VELOCITY_FOLLOWS) ? 2 : 1;
            } else if ((event & 0xF0) == KEY_OFF_EVENT || (event & 0xF0) == SHORT_DELAY_EVENT) {
            } else if ((event & 0xF0) == LONG_DELAY_EVENT) {
                ++at;
            } else {
                break;
            }
        }
    }
    return masks;
}

// Adds up the first track's delays alone; notes and key-offs take no time. The result is the whole
// song's pass if the other tracks last as long.
uint64_t passTicks(const std::vector<uint8_t>& block) {
    const std::size_t table = block.size() - TRACK_TABLE_BYTES;
    std::size_t at = block[table + 2] | block[table + 3] << 8;
    uint64_t ticks = 0;
    while (at < table) {
        const uint8_t event = block[at++];
        if (event <= NOTE_EVENT_LAST) {
            at += (block[at] & NOTE_VELOCITY_FOLLOWS) ? 2 : 1;
        } else if ((event & 0xF0) == KEY_OFF_EVENT) {
        } else if ((event & 0xF0) == SHORT_DELAY_EVENT) {
            ticks += ((event & 0x0F) + 1u) * DELAY_UNIT;
        } else if ((event & 0xF0) == LONG_DELAY_EVENT) {
            // Low half 1 and next byte 3 make 256 + 3 + 1 = 260 units; the added 1 means that a
            // stored zero is still one unit.
            ticks += ((event & 0x0F) * 256u + block[at++] + 1u) * DELAY_UNIT;
        } else {
            break;
        }
    }
    return ticks;
}

void playSong(const std::vector<uint8_t>& block, uint64_t endTick, bool shutDown,
              platform::OplSink* opl, platform::MidiSink* midi,
              const std::function<void(uint64_t tick, uint64_t sample)>& before) {
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    machine.opl().setSink(opl);
    machine.mpu().setSink(midi);
    forgetMusicState();
    resetSequencerState(block.data(), static_cast<uint16_t>(block.size()));
    resetInstrumentState(block.data());

    // As the show starts: reset and instruments before the first tick.
    musicReset();
    loadInstruments();
    for (uint64_t n = 1; n <= endTick; ++n) {
        // Has to come before musicTick: the sound up to this tick belongs to the registers as the
        // previous tick left them.
        before(n, tickSample(n, RATE_HZ));
        musicTick();
    }
    // The shutdown's reset lands in the last tick, and the sound stops there.
    if (shutDown) {
        musicReset();
    }
    // One more call lets the last tick's sound be rendered, up to the start of the tick after it.
    before(endTick + 1, tickSample(endTick + 1, RATE_HZ));
    machine.opl().setSink(nullptr);
    machine.mpu().setSink(nullptr);
    forgetMusicState();
}

SongRender renderSong(const std::vector<uint8_t>& block, uint64_t endTick,
                      const std::vector<uint16_t>& trackMasks, bool shutDown) {
    SongRender render;
    render.rateHz = RATE_HZ;
    std::vector<std::unique_ptr<HeardChip>> chips;
    // 0x1FF hears all nine channels, and this chip must be first because chips[0] becomes the mix.
    chips.push_back(std::make_unique<HeardChip>(0x1FF));
    for (uint16_t mask : trackMasks) {
        chips.push_back(std::make_unique<HeardChip>(mask));
    }
    Fanout fanout(chips, render.keyOns);
    playSong(block, endTick, shutDown, &fanout, nullptr, [&](uint64_t tick, uint64_t sample) {
        for (auto& chip : chips) {
            chip->renderTo(sample);
        }
        fanout.tick = tick;
    });
    render.mix = std::move(chips[0]->samples);
    for (std::size_t i = 1; i < chips.size(); ++i) {
        render.tracks.push_back(std::move(chips[i]->samples));
    }
    return render;
}

} // namespace songmix
