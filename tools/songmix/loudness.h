// SPDX-License-Identifier: GPL-2.0-or-later
// Loudness figures of 48 kHz stereo 16-bit audio, as broadcast meters give
// them: integrated loudness (ITU-R BS.1770: K-weighting, 400 ms blocks every
// 100 ms, gated at -70 LUFS and 10 LU below), loudness range (EBU Tech 3342:
// 3 s windows every 100 ms, gated at -70 LUFS and 20 LU below, 10th to 95th
// percentile), true peak (4x oversampled) and clipped samples.
#pragma once

#include <cstdint>
#include <vector>

namespace songmix {

constexpr uint32_t LOUDNESS_RATE_HZ = 48000;

struct Loudness {
    double integratedLufs = -1e9;
    double rangeLu = 0;
    double truePeakDbtp = -1e9;
    uint64_t clippedSamples = 0;
};

Loudness measureLoudness(const std::vector<int16_t>& stereo);
// Integrated loudness alone, of frames [from, to).
double integratedLoudness(const std::vector<int16_t>& stereo, std::size_t from, std::size_t to);

// Both channels K-weighted, as one interleaved signal scaled to +-1.
std::vector<double> kWeighted(const std::vector<int16_t>& stereo);
// Sum of squares of the K-weighted signal over frames [from, to).
double kWeightedEnergy(const std::vector<double>& weighted, std::size_t from, std::size_t to);
// 10 log10 of a power, or -1e9 for none.
double decibels(double power);

// The highest sample peak of the signal upsampled four times.
double truePeak(const std::vector<int16_t>& stereo);

} // namespace songmix
