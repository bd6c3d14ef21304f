// SPDX-License-Identifier: GPL-2.0-or-later
// What the sound card plays is made by sound sources: each renders
// interleaved 16-bit stereo frames on request, from the state its input
// has put it in. Rendering allocates nothing.
#pragma once

#include <cstdint>

class SoundSource {
  public:
    virtual ~SoundSource() = default;
    // Renders frames stereo frames (2 x frames values) into out.
    virtual void render(int16_t* out, uint32_t frames) = 0;
};
