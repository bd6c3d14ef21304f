// How far the FM chip's notes sit from equal temperament at A = 440 Hz. The
// chip runs at 3,579,545 / 72 Hz and sounds F-number F in block b at
// F x 2^b x rate / 2^20 Hz; the music's twelve F-numbers are whole numbers,
// so each semitone is off by its own few cents, the same in every octave.
#pragma once

#include <array>

constexpr double FM_CHIP_CLOCK_HZ = 3579545.0;
constexpr double FM_SAMPLE_RATE_HZ = FM_CHIP_CLOCK_HZ / 72;

// Cents from equal temperament of pitch class 0 (C) to 11 (B) on the chip.
std::array<double, 12> fmTuningCents();
// Their mean, the chip's overall offset.
double fmMeanTuningCents();
// The frequency the chip gives F-number fnumber in block block.
double fmFrequencyHz(unsigned fnumber, unsigned block);
