// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songmix/midi_render.h"

#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi/note_offs_on_reset.h"
#include "host/sound/midi_synth.h"
#include "tools/songmix/song_render.h"

namespace songmix {

namespace {

// Turns the song's MIDI part into audio, once for the whole part and once for each track mask. For
// each render the player runs again from the start, and its MIDI bytes pass through a cutter, a
// stage that ends hanging notes and a channel filter into a newly opened synthesizer. As the
// player advances, a callback draws the audio due so far.
constexpr uint8_t SYSTEM_MESSAGES = 0xF0;

// The messages of some channels, and every system message.
class Channels : public host::sound::MessageSink {
  public:
    Channels(host::sound::MessageSink& out, uint16_t heard) : out_(out), heard_(heard) {}
    void midiMessage(host::sound::MidiMessage message) override {
        // The low four bits of a status byte are its channel: with heard 0x0005, 0x92 passes and
        // 0x91 is dropped.
        if (!message.empty() &&
            (message[0] >= SYSTEM_MESSAGES || (heard_ >> (message[0] & 0x0F)) & 1u)) {
            out_.midiMessage(message);
        }
    }

  private:
    host::sound::MessageSink& out_;
    uint16_t heard_;
};

// One synthesizer at a time, so that one SoundFont is in memory: the player
// runs again for each.
bool renderOne(const std::vector<uint8_t>& block, uint64_t endTick, uint16_t heard,
               const std::string& soundfont, std::vector<int16_t>& samples, std::string& reason) {
    std::unique_ptr<host::sound::MidiSynth> synth =
        host::sound::MidiSynth::open(soundfont, RATE_HZ, reason);
    if (!synth) {
        return false;
    }
    // Built from the synthesizer backwards, as each stage takes the one it feeds. Note-offs added
    // by mend are filtered by channel too.
    Channels channels(*synth, heard);
    host::sound::NoteOffsOnReset mend(channels);
    host::sound::MidiCutter cutter(mend);
    samples.clear();
    uint64_t done = 0;
    playSong(block, endTick, true, nullptr, &cutter, [&](uint64_t, uint64_t sample) {
        // Only the frames since the last call are drawn, two values each: going from 800 to 1600
        // appends 1600 values.
        if (sample > done) {
            const std::size_t at = samples.size();
            samples.resize(at + 2 * (sample - done));
            synth->render(samples.data() + at, static_cast<uint32_t>(sample - done));
            done = sample;
        }
    });
    return true;
}

} // namespace

bool renderMidi(const std::vector<uint8_t>& block, uint64_t endTick,
                const std::vector<uint16_t>& trackMasks, const std::string& soundfont,
                MidiRender& render, std::string& reason) {
    render = MidiRender{};
    if (!renderOne(block, endTick, 0xFFFF, soundfont, render.mix, reason)) {
        return false;
    }
    for (uint16_t mask : trackMasks) {
        // On failure the renders finished so far stay in render, so its contents count only when
        // true is returned.
        render.tracks.emplace_back();
        if (!renderOne(block, endTick, mask, soundfont, render.tracks.back(), reason)) {
            return false;
        }
    }
    return true;
}

} // namespace songmix
