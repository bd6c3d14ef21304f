// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/instruments.h"
#include "music/music.h"
#include "music/opl.h"
#include "music/sequencer.h"
#include "music/song_data.h"
#include "tests/support/music_bus.h"
#include "tests/support/recorders.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace music_bus;

namespace {

using Streams = std::array<std::vector<uint8_t>, SONG_TRACKS>;

// A track that never plays: the longest wait, then the loop.
const std::vector<uint8_t> IDLE = {0xEF, 0xFF, 0xFF};

// A song data block with the built-in instruments and the given streams;
// loopAt[t] is where, inside stream t, the track resumes after a loop.
class SongBlock {
  public:
    explicit SongBlock(const Streams& streams, std::array<uint16_t, SONG_TRACKS> loopAt = {}) {
        const auto* head = reinterpret_cast<const uint8_t*>(&songData);
        bytes_.assign(head, head + TRACK_EVENTS_OFFSET);
        std::array<uint16_t, SONG_TRACKS> starts{};
        for (unsigned t = 0; t < SONG_TRACKS; ++t) {
            starts[t] = static_cast<uint16_t>(bytes_.size());
            bytes_.insert(bytes_.end(), streams[t].begin(), streams[t].end());
        }
        for (unsigned t = 0; t < SONG_TRACKS; ++t) {
            const uint16_t loop = static_cast<uint16_t>(starts[t] + loopAt[t]);
            for (uint16_t field : {uint16_t{1}, starts[t], loop}) {
                bytes_.push_back(static_cast<uint8_t>(field & 0xFF));
                bytes_.push_back(static_cast<uint8_t>(field >> 8));
            }
        }
        resetSequencerState(bytes_.data(), static_cast<uint16_t>(bytes_.size()));
    }
    SongBlock(const SongBlock&) = delete;
    SongBlock& operator=(const SongBlock&) = delete;
    ~SongBlock() { resetSequencerState(); }

  private:
    std::vector<uint8_t> bytes_;
};

class SequencerTest : public ::testing::Test {
  protected:
    SequencerTest() {
        musicReset();
        loadInstruments();
    }

    // Runs ticks until one sends MIDI; gives its number (counted from 1), or 0.
    uint32_t tickOfNextMidi(uint32_t most) {
        for (uint32_t tick = 1; tick <= most; ++tick) {
            recorder.log.clear();
            musicTick();
            if (!midiBytes(recorder.log).empty()) {
                return tick;
            }
        }
        return 0;
    }
    void tick() {
        recorder.log.clear();
        musicTick();
    }

    TestPc pc;
    PortRecorder recorder{pc.machine.bus()};
};

} // namespace

TEST_F(SequencerTest, TheFirstTickReadsEveryTracksFirstEventsIntoOneFlush) {
    SongBlock song(Streams{{{0x60, 0x80 | 69, 0xFE, 0xEF, 0xFF, 0xFF},
                            {0x00, 0x80 | 60, 0xFE, 0xEF, 0xFF, 0xFF},
                            {0x20, 0x80 | 61, 0xFE, 0xEF, 0xFF, 0xFF},
                            {0x30, 0x80 | 108, 0xFE, 0xEF, 0xFF, 0xFF}}});
    tick();
    const std::vector<OplWrite> writes = oplWrites(recorder.log);
    // Four immediate key-offs in track order, then one flush in register order.
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(std::vector<OplWrite>(writes.begin(), writes.begin() + 4),
              (std::vector<OplWrite>{{0xB6, 0}, {0xB0, 0}, {0xB2, 0}, {0xB3, 0}}));
    std::map<uint8_t, uint8_t> flushed;
    for (std::size_t i = 4; i < writes.size(); ++i) {
        if (i > 4) {
            EXPECT_GT(writes[i].reg, writes[i - 1].reg);
        }
        flushed[writes[i].reg] = writes[i].value;
    }
    // Note 69 is block 4, F-number 577; 60 block 3, 686; 61 block 4, 363; 108 block 7, 686.
    EXPECT_EQ(flushed[0xA6], 577 & 0xFF);
    EXPECT_EQ(flushed[0xB6], 0x20 | 4 << 2 | 577 >> 8);
    EXPECT_EQ(flushed[0xA0], 686 & 0xFF);
    EXPECT_EQ(flushed[0xB0], 0x20 | 3 << 2 | 686 >> 8);
    EXPECT_EQ(flushed[0xA2], 363 & 0xFF);
    EXPECT_EQ(flushed[0xB2], 0x20 | 4 << 2 | 363 >> 8);
    EXPECT_EQ(flushed[0xA3], 686 & 0xFF);
    EXPECT_EQ(flushed[0xB3], 0x20 | 7 << 2 | 686 >> 8);
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0x96, 69, 0x7F, 0x90, 60, 0x7F, 0x92,
                                                             61, 0x7F, 0x93, 108, 0x7F}));
}

TEST_F(SequencerTest, DelaysWaitTheirTicksBeforeTheNextEvents) {
    struct Case {
        std::vector<uint8_t> delay;
        uint32_t ticks;
    };
    const std::vector<Case> cases = {
        {{0xD1}, 10}, {{0xDF}, 80}, {{0xE0, 0x00}, 5}, {{0xE0, 0x1F}, 160}, {{0xEF, 0xFF}, 20480}};
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = {0x10, 0x80 | 50, 0xFE};
        stream.insert(stream.end(), c.delay.begin(), c.delay.end());
        stream.insert(stream.end(), {0x10, 52, 0xEF, 0xFF, 0xFF});
        SongBlock song(Streams{IDLE, stream, IDLE, IDLE});
        ASSERT_EQ(tickOfNextMidi(1), 1u);
        // The delay read at tick 1 makes the next note come at tick 1 + d.
        EXPECT_EQ(tickOfNextMidi(30000) + 1, 1 + c.ticks) << std::hex << int(c.delay[0]);
        EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0x81, 50, 0x7F, 0x91, 52, 0x7F}));
    }
}

TEST_F(SequencerTest, EveryNoteKeysOffAtOnceAndOnAgainAtTheFlush) {
    SongBlock song(
        Streams{IDLE,
                IDLE,
                {0x20, 0x80 | 60, 0xFE, 0xD1, 0x20, 60, 0xD1, 0x20, 61, 0xEF, 0xFF, 0xFF},
                IDLE});
    // Channel 2's carrier is operator 05h; instrument 3 keeps no key-scale bits.
    tick();
    EXPECT_EQ(oplWrites(recorder.log),
              (std::vector<OplWrite>{{0xB2, 0x00}, {0x45, 0x01}, {0xA2, 0xAE}, {0xB2, 0x2E}}));
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0x92, 60, 0x7F}));

    // The same note: nothing in the image changed, yet it strikes again.
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    EXPECT_EQ(oplWrites(recorder.log), (std::vector<OplWrite>{{0xB2, 0x00}, {0xB2, 0x2E}}));
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0x82, 60, 0x7F, 0x92, 60, 0x7F}));

    // A new pitch; without a velocity byte the level stays.
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    EXPECT_EQ(oplWrites(recorder.log),
              (std::vector<OplWrite>{{0xB2, 0x00}, {0xA2, 0x6B}, {0xB2, 0x31}}));
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0x82, 60, 0x7F, 0x92, 61, 0x7F}));
}

TEST_F(SequencerTest, ANoteNamingAnInstrumentSetsTheVoiceBeforeThePitch) {
    SongBlock song(Streams{IDLE, IDLE, IDLE, {0x44, 0x80 | 40, 0xFE, 0xEF, 0xFF, 0xFF}});
    tick();
    const std::vector<OplWrite> writes = oplWrites(recorder.log);
    ASSERT_GE(writes.size(), 2u);
    // The note's key-off, then the instrument change's own.
    EXPECT_EQ(writes[0], (OplWrite{0xB4, 0x00}));
    EXPECT_EQ(writes[1], (OplWrite{0xB4, 0x00}));
    EXPECT_EQ(midiBytes(recorder.log), (std::vector<uint8_t>{0xC4, 32, 0x94, 40, 0x7F}));
    // Key-scale bits 40h kept, total level 1 from velocity FEh.
    EXPECT_EQ(oplImage[0x4C], 0x41);
    EXPECT_EQ(oplImage[0xC4], 0x01);
    EXPECT_EQ(std::memcmp(oplImage, oplWritten, 256), 0);
}

TEST_F(SequencerTest, VelocityScalesTheCarrierByTheChannelsLoudness) {
    struct Case {
        uint8_t velocity;
        uint8_t loudness;
        uint8_t level;
    };
    const std::vector<Case> cases = {{0xFE, 63, 1}, {0x80, 63, 32}, {0x00, 63, 63}, {0xFE, 47, 17}};
    for (const Case& c : cases) {
        SongBlock song(Streams{IDLE, IDLE, IDLE, {0x30, 0x80 | 50, c.velocity, 0xEF, 0xFF, 0xFF}});
        channelOperators[3].carrierLevel = c.loudness;
        tick();
        // Channel 3's carrier is operator 0Bh; instrument 4 keeps key-scale bits 40h.
        EXPECT_EQ(oplImage[0x4B], 0x40 | c.level) << int(c.velocity) << " " << int(c.loudness);
        EXPECT_EQ(oplWritten[0x4B], oplImage[0x4B]);
        EXPECT_EQ(oplImage[0x48], 0x8A); // the modulator is never scaled
    }
}

TEST_F(SequencerTest, ALoopEventResumesAtLoopStartInTheSameTick) {
    // Songs write FFh, but every first byte from A0h to CFh and from F0h to
    // FFh loops: the ends and the middle of both ranges.
    for (uint8_t loop : {0xA0, 0xB7, 0xCF, 0xF0, 0xF8, 0xFE, 0xFF}) {
        SCOPED_TRACE(::testing::Message() << "loop event " << std::hex << int(loop) << "h");
        forgetMusicState(); // no note left sounding from the case before
        musicReset();
        loadInstruments();
        // An opening note played once, then a loop of one note and a delay.
        SongBlock song(Streams{IDLE, {0x10, 0x80 | 50, 0xFE, 0x10, 55, 0xD1, loop}, IDLE, IDLE},
                       {0, 3, 0, 0});
        tick();
        EXPECT_EQ(midiBytes(recorder.log),
                  (std::vector<uint8_t>{0x91, 50, 0x7F, 0x81, 50, 0x7F, 0x91, 55, 0x7F}));
        for (uint32_t pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(tickOfNextMidi(20), 10u);
            EXPECT_EQ(midiBytes(recorder.log),
                      (std::vector<uint8_t>{0x81, 55, 0x7F, 0x91, 55, 0x7F}));
            EXPECT_EQ(oplWrites(recorder.log).back(), (OplWrite{0xB1, 0x20 | 3 << 2 | 0x02}));
        }
        EXPECT_EQ(trackTable[1].countdown, 10);
    }
}

TEST_F(SequencerTest, TwoTracksOnOneChannelInOneTickTheLaterWinsBothSendMidi) {
    SongBlock song(Streams{
        {{0x20, 0x80 | 60, 0xFE, 0xEF, 0xFF, 0xFF}, {0x20, 64, 0xEF, 0xFF, 0xFF}, IDLE, IDLE}});
    tick();
    const std::vector<OplWrite> writes = oplWrites(recorder.log);
    // 64 is block 4, F-number 432 (1B0h).
    EXPECT_EQ(
        writes,
        (std::vector<OplWrite>{
            {0xB2, 0x00}, {0xB2, 0x00}, {0x45, 0x01}, {0xA2, 0xB0}, {0xB2, 0x20 | 4 << 2 | 0x01}}));
    EXPECT_EQ(midiBytes(recorder.log),
              (std::vector<uint8_t>{0x92, 60, 0x7F, 0x82, 60, 0x7F, 0x92, 64, 0x7F}));
}

TEST_F(SequencerTest, AKeyOffClearsOnlyTheKeyOnBitAndSendsNoMidi) {
    SongBlock song(
        Streams{IDLE, IDLE, {0x50, 0x80 | 69, 0xFE, 0xD1, 0x95, 0xEF, 0xFF, 0xFF}, IDLE});
    tick();
    EXPECT_EQ(oplWritten[0xB5], 0x20 | 4 << 2 | 577 >> 8);
    for (int i = 0; i < 10; ++i) {
        tick();
    }
    EXPECT_EQ(oplWrites(recorder.log), (std::vector<OplWrite>{{0xB5, 4 << 2 | 577 >> 8}}));
    EXPECT_TRUE(midiBytes(recorder.log).empty());
}
