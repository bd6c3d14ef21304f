// SPDX-License-Identifier: GPL-2.0-or-later
// Plays a compiled song through the show's own player (sequencer,
// instruments, register image and flush) and the FM emulator the hosts use,
// tick by tick on the capture's schedule: one run of the player feeds the
// whole mix and each track alone, every chip hearing the same writes.
#pragma once

#include "host/sound/sound_source.h"
#include "host/sound/tick_schedule.h"
#include "platform/mpu401.h"
#include "platform/opl2.h"
#include "show/show.h"

#include <cstdint>
#include <functional>
#include <vector>

using namespace host;

namespace songmix {

// The rate the song is rendered and measured at.
constexpr uint32_t RATE_HZ = host::sound::SAMPLE_RATE_HZ;
// The first sample of tick n at RATE_HZ, the ticks coming at the rate the
// show programs its timer for.
inline uint64_t tickSample(uint64_t tick, uint32_t rateHz = RATE_HZ) {
    return host::sound::TickSchedule::sampleAt(tick * SHOW_TIMER_DIVISOR, rateHz);
}
inline double tickSeconds(uint64_t tick) {
    return host::sound::TickSchedule::secondsAt(tick * SHOW_TIMER_DIVISOR);
}

// A key-on as the chip got it: its tick and the note it sounds.
struct KeyOn {
    uint64_t tick;
    uint8_t channel;
    uint8_t note;
};

struct SongRender {
    uint32_t rateHz = 0;
    // Interleaved 16-bit stereo: the whole mix, then one per track alone.
    std::vector<int16_t> mix;
    std::vector<std::vector<int16_t>> tracks;
    std::vector<KeyOn> keyOns;
};

// The channels each of the four tracks plays, as a mask of channel bits.
std::vector<uint16_t> trackChannelMasks(const std::vector<uint8_t>& block);

// Plays block from program start for ticks 1 to endTick, then silences the
// chip as the show's shutdown does, in the last tick; the audio runs to the
// start of tick endTick + 1, as a capture's audio.wav does (without shutDown
// the tune plays on through that tick). Each entry of trackMasks gives one
// extra render that hears only those channels.
SongRender renderSong(const std::vector<uint8_t>& block, uint64_t endTick,
                      const std::vector<uint16_t>& trackMasks, bool shutDown = true);

// Runs the show's player on block as the show does (reset and instruments,
// ticks 1 to endTick, and with shutDown the shutdown's reset in the last),
// its chip writes and MIDI bytes to opl and midi (either may be null).
// before(tick, sample) comes ahead of each tick, with the tick's first sample,
// and once more at the end with the first sample of tick endTick + 1.
void playSong(const std::vector<uint8_t>& block, uint64_t endTick, bool shutDown,
              platform::OplSink* opl, platform::MidiSink* midi,
              const std::function<void(uint64_t tick, uint64_t sample)>& before);

// Ticks one pass of track 0 lasts: its delays from the first event to the loop.
uint64_t passTicks(const std::vector<uint8_t>& block);

} // namespace songmix
