// SPDX-License-Identifier: GPL-2.0-or-later
// How loud each part is heard, one rule for every host: the FM chip and the
// built-in synthesizer each at a level of its own (--volume-fm,
// --volume-midi; at the default every sample stays as it was rendered), and
// with both heard each at -3 dB before the two are summed, so that two
// equally loud parts keep clear of clipping. The live host mixes by it in
// its audio callback, the capture's video with the same weights.
#pragma once

#include "host/sound/sound_source.h"

#include <cstddef>
#include <cstdint>

namespace host::sound {

// A part's level: an amplitude factor, kept in 65,536ths.
class PartLevel {
  public:
    static constexpr int32_t UNITY = 65536;

    PartLevel() = default;
    // gain from 0 (silent) up (the command line allows at most 4, +12 dB).
    explicit PartLevel(double gain);

    bool unity() const { return q16_ == UNITY; }
    // count samples scaled in place, rounded and saturated; at unity they
    // stay as they are.
    void apply(int16_t* samples, std::size_t count) const;

  private:
    int64_t q16_ = UNITY;
};

// A source heard at a level.
class LevelledSource : public SoundSource {
  public:
    LevelledSource(SoundSource& source, PartLevel level) : source_(source), level_(level) {}
    void render(int16_t* out, uint32_t frames) override;

  private:
    SoundSource& source_;
    PartLevel level_;
};

// With both parts heard, each at this many 256ths (-3 dB) before the sum.
constexpr int32_t BOTH_256THS = 181;
constexpr double BOTH_WEIGHT = BOTH_256THS / 256.0;

// out = (fm + midi) at BOTH_WEIGHT, saturated; midi null: the FM chip alone
// (the MIDI part left out for a moment). out may be fm.
void mixBoth(const int16_t* fm, const int16_t* midi, int16_t* out, std::size_t count);

} // namespace host::sound
