// SPDX-License-Identifier: GPL-2.0-or-later
// How far the FM chip's notes sit from equal temperament at A = 440 Hz. The
// chip runs at 3,579,545 / 72 Hz and sounds F-number F in block b at
// F x 2^b x rate / 2^20 Hz; the music's twelve F-numbers are whole numbers,
// so each semitone is off by its own few cents, the same in every octave.
#pragma once

#include <array>
#include <cstdint>

namespace host::sound {

constexpr double FM_CHIP_CLOCK_HZ = 3579545.0;
constexpr double FM_SAMPLE_RATE_HZ = FM_CHIP_CLOCK_HZ / 72;

// Cents from equal temperament of pitch class 0 (C) to 11 (B) on the chip.
std::array<double, 12> fmTuningCents();
// Their mean, the chip's overall offset.
double fmMeanTuningCents();
// The frequency the chip gives F-number fnumber in block block.
double fmFrequencyHz(unsigned fnumber, unsigned block);

// The emulator (FmChip) runs the chip at 49,716 Hz and steps through it at
// another rate in whole 1,024ths of a chip sample per output sample, rounded
// down: at 48,000 Hz 988/1,024 for 965.5, so everything it plays sounds a
// little sharp of the real chip. These are its cents above the chip at
// outputRateHz, and the frequency heard.
double fmEmulatorCents(uint32_t outputRateHz);
double fmHeardFrequencyHz(unsigned fnumber, unsigned block, uint32_t outputRateHz);

// What the built-in synthesizer is tuned by: fmTuningCents() plus
// fmEmulatorCents(outputRateHz), so that it plays in tune with what is heard.
std::array<double, 12> heardTuningCents(uint32_t outputRateHz);

} // namespace host::sound
