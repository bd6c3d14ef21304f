// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in General MIDI synthesizer: FluidSynth with a SoundFont, fed the
// MIDI stream the show sends to its MPU-401, as whole messages, and rendered as 16-bit
// stereo beside the FM chip. Settings are fixed and synthesis runs on the
// caller's thread alone, so the same bytes at the same samples give the same
// samples on every run and machine. It is tuned note by note to the FM
// chip's F-numbers as the emulator plays them (fm_tuning.h), so the two
// never beat.
//
// Not thread-safe: the caller serialises midiMessage, render, silence and
// reset (the live host with the interrupt flag, the capture host by keeping
// it on one thread).
#pragma once

#include "host/sound/midi/midi_message.h"
#include "host/sound/sound_source.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;

namespace host::sound {

// Debian's General MIDI SoundFont (fluid-soundfont-gm).
constexpr const char* DEFAULT_SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

class MidiSynth : public MessageSink, public SoundSource {
  public:
    // The synthesizer's output level, chosen once so that the MIDI part is
    // as loud as the FM chip over the show (docs/sound.md).
    static constexpr float OUTPUT_GAIN = 0.31f;
    // The synthesizer works in blocks of this many frames: a byte acts from
    // the start of the block after the frames already rendered.
    static constexpr uint32_t BLOCK_FRAMES = 64;

    // Loads soundfont. nullptr and a one-line reason when the file is
    // missing, unreadable or refused by the synthesizer.
    static std::unique_ptr<MidiSynth> open(const std::string& soundfont, uint32_t rateHz,
                                           std::string& reason);
    ~MidiSynth() override;
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    // A whole message of the MIDI stream; it acts from the next sample rendered.
    void midiMessage(MidiMessage message) override;
    void render(int16_t* out, uint32_t frames) override;

    // Every note on every channel stops at once, releases and all (a pause).
    void silence();
    // Back to the power-up state, as a System Reset asks, still tuned.
    void reset();

  private:
    MidiSynth();
    void tune();

    static constexpr uint32_t CHUNK_FRAMES = 256;

    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    std::array<float, 2 * CHUNK_FRAMES> chunk_{};
};

} // namespace host::sound
