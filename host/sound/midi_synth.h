// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in General MIDI synthesizer: FluidSynth with a SoundFont, fed the
// MIDI stream the show sends to its MPU-401, as whole messages, and rendered as 16-bit
// stereo beside the FM chip. Settings are fixed and synthesis runs on the
// caller's thread alone, so the same bytes at the same samples give the same
// samples on every run and machine. It is tuned note by note to the FM
// chip's F-numbers as the emulator plays them (fm_tuning.h), so the two
// never beat.
//
// Not thread-safe: the caller serialises midiMessage, render and reset (the live host with the
// interrupt flag, the capture host by keeping it on one thread).
#pragma once

#include "host/sound/midi/midi_message.h"
#include "host/sound/sound_source.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace host::sound {

// Debian's General MIDI SoundFont (fluid-soundfont-gm).
constexpr const char* DEFAULT_SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

class MidiSynth : public MessageSink, public SoundSource {
  public:
    // The synthesizer's output level, chosen once so that the MIDI part is
    // as loud as the FM chip over the show, and its sign: the SoundFont's
    // voices come out of phase with the chip's, so the part is inverted and
    // the two add up when they are mixed (docs/sound.md).
    static constexpr float OUTPUT_GAIN = -0.35f;
    // A level per MIDI channel, as a mixer's faders: the channel volume
    // (controller 7, 127 the loudest, 40 log10(v / 127) dB) the synthesizer
    // alone is given when it starts and after every reset; the show never
    // sends it, and neither the MIDI port nor midi.mid hears it. Chosen by
    // measurement so that each of the show's tracks takes the share of the
    // MIDI part that it takes of the FM chip's (docs/sound.md): its toms on
    // channels 0 and 1, keys on 2 and 5, bass on 3 and 4, mallet on 6 and 7.
    static constexpr std::array<uint8_t, 16> CHANNEL_VOLUMES = {
        100, 100, 94, 127, 127, 94, 82, 82, 100, 100, 100, 100, 100, 100, 100, 100};
    // The synthesizer works in blocks of this many frames: a byte acts from
    // the start of the block after the frames already rendered.
    static constexpr uint32_t BLOCK_FRAMES = 64;

    // Loads soundfont: its presets and samples, or when onlyPrograms are
    // given only the samples those programs of bank 0 play (the others then
    // play silence). nullptr and a one-line reason when the file is missing,
    // unreadable or refused by the synthesizer.
    static std::unique_ptr<MidiSynth> open(const std::string& soundfont, uint32_t rateHz,
                                           std::string& reason,
                                           std::span<const uint8_t> onlyPrograms = {});
    ~MidiSynth() override;
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    // A whole message of the MIDI stream; it acts from the next sample rendered.
    void midiMessage(MidiMessage message) override;
    void render(int16_t* out, uint32_t frames) override;

    // Back to the power-up state, as a System Reset asks, still tuned.
    void reset();

  private:
    MidiSynth();
    // Tuned to the FM chip, each channel at its volume.
    void prepareChannels();

    static constexpr uint32_t CHUNK_FRAMES = 256;

    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    std::array<float, 2 * CHUNK_FRAMES> chunk_{};
};

} // namespace host::sound
