// SPDX-License-Identifier: GPL-2.0-or-later
// The one sound interface of every host: a sound source renders interleaved
// 16-bit stereo frames on request, from the state its input (chip writes,
// MIDI messages) has put it in. Rendering allocates nothing.
#pragma once

#include <cstdint>

namespace host::sound {

// The rate every host renders, plays and writes sound at.
constexpr uint32_t SAMPLE_RATE_HZ = 48000;

class SoundSource {
  public:
    virtual ~SoundSource() = default;
    // Renders frames stereo frames (2 x frames values) into out.
    virtual void render(int16_t* out, uint32_t frames) = 0;
};

} // namespace host::sound
