// SPDX-License-Identifier: GPL-2.0-or-later
// The FM chip's sound: the Nuked OPL3 core (through libadplug's CNemuopl),
// which starts in its OPL2-compatible mode. Register writes go in as an
// OplSink; samples come out as interleaved 16-bit stereo.
#pragma once

#include "host/sound/sound_source.h"
#include "platform/opl2.h"

#include <cstdint>
#include <memory>

class CNemuopl;

namespace host::sound {

class FmChip : public platform::OplSink, public SoundSource {
  public:
    explicit FmChip(uint32_t sampleRateHz = SAMPLE_RATE_HZ);
    ~FmChip() override;
    FmChip(const FmChip&) = delete;
    FmChip& operator=(const FmChip&) = delete;

    void oplWrite(uint8_t reg, uint8_t value) override;
    // Renders frames stereo frames (2 x frames values) into out. Allocates nothing.
    void render(int16_t* out, uint32_t frames) override;

  private:
    std::unique_ptr<CNemuopl> chip_;
};

} // namespace host::sound
