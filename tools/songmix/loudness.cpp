// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songmix/loudness.h"

#include "tools/songmix/biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace songmix {

namespace {

// BS.1770's two stages at 48 kHz: the head's high shelf, then the high pass.
Biquad shelf() {
    // In the order b0, b1, b2, a1, a2; Biquad::step subtracts the a terms, so their signs here
    // must stay as they are.
    return {1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
            0.73248077421585};
}
Biquad highPass() {
    return {1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
}

constexpr double ABSOLUTE_GATE_LUFS = -70.0;

// The mean square must be above zero for a finite result; a value of 1.0 gives -0.691.
double blockLoudness(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

// Mean square (both channels summed) of windows of window frames every hop frames.
std::vector<double> windowPowers(const std::vector<double>& w, std::size_t window,
                                 std::size_t hop) {
    const std::size_t frames = w.size() / 2;
    // Running sums make each window one subtraction, however long it is. A signal shorter than one
    // window gives no powers, and a partial window at the end is dropped.
    std::vector<double> prefix(frames + 1, 0.0);
    for (std::size_t i = 0; i < frames; ++i) {
        prefix[i + 1] = prefix[i] + w[2 * i] * w[2 * i] + w[2 * i + 1] * w[2 * i + 1];
    }
    std::vector<double> powers;
    for (std::size_t at = 0; at + window <= frames; at += hop) {
        powers.push_back((prefix[at + window] - prefix[at]) / static_cast<double>(window));
    }
    return powers;
}

// Blocks above the absolute gate and above relativeLu below their mean.
std::vector<double> gated(const std::vector<double>& powers, double relativeLu) {
    std::vector<double> loud;
    for (double p : powers) {
        // Digital silence is turned away before its logarithm is taken.
        if (p > 0 && blockLoudness(p) > ABSOLUTE_GATE_LUFS) {
            loud.push_back(p);
        }
    }
    if (loud.empty()) {
        return loud;
    }
    double sum = 0;
    for (double p : loud) {
        sum += p;
    }
    // The mean is taken over powers, not over decibels. relativeLu is negative: with a mean of -20
    // LUFS and -10.0, the gate lies at -30.
    const double gate = blockLoudness(sum / static_cast<double>(loud.size())) + relativeLu;
    std::vector<double> kept;
    for (double p : loud) {
        if (blockLoudness(p) > gate) {
            kept.push_back(p);
        }
    }
    return kept;
}

} // namespace

double decibels(double power) {
    return power > 0 ? 10.0 * std::log10(power) : -1e9;
}

std::vector<double> kWeighted(const std::vector<int16_t>& stereo) {
    std::vector<double> out(stereo.size());
    for (int channel = 0; channel < 2; ++channel) {
        // Fresh filters for each channel, so that the left channel's history does not run into the
        // right's.
        Biquad a = shelf();
        Biquad b = highPass();
        for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) {
            out[i] = b.step(a.step(stereo[i] / 32768.0));
        }
    }
    return out;
}

double kWeightedEnergy(const std::vector<double>& weighted, std::size_t from, std::size_t to) {
    double sum = 0;
    // Frames become sample indexes by doubling, and a range past the end of the signal is cut
    // short there.
    for (std::size_t i = 2 * from; i < 2 * to && i < weighted.size(); ++i) {
        sum += weighted[i] * weighted[i];
    }
    return sum;
}

double truePeak(const std::vector<int16_t>& stereo) {
    // A windowed-sinc interpolator: 4 phases of 24 taps, cut off at the
    // original Nyquist frequency.
    constexpr int PHASES = 4;
    constexpr int TAPS = 24;
    constexpr int LENGTH = PHASES * TAPS;
    double h[LENGTH];
    for (int n = 0; n < LENGTH; ++n) {
        // Time in original samples from the kernel's centre at 47.5: n = 47 gives -0.125. Dividing
        // by PHASES sets the cutoff, with the sinc's zeros four taps apart.
        const double t = (n - (LENGTH - 1) / 2.0) / PHASES;
        const double sinc = t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        // A Blackman window, which fades the kernel to nothing at both ends.
        const double w = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * n / (LENGTH - 1)) +
                         0.08 * std::cos(4 * std::numbers::pi * n / (LENGTH - 1));
        h[n] = sinc * w;
    }
    double peak = 0;
    const std::size_t frames = stereo.size() / 2;
    for (int channel = 0; channel < 2; ++channel) {
        for (std::size_t i = 0; i < frames; ++i) {
            // Raw samples count as well, so the result is at least the plain sample peak.
            peak = std::max(peak, std::fabs(stereo[2 * i + channel] / 32768.0));
            // The last TAPS frames give only their raw samples, which keeps the sum below inside
            // the buffer.
            if (i + TAPS >= frames) {
                continue;
            }
            for (int phase = 1; phase < PHASES; ++phase) {
                double y = 0;
                for (int k = 0; k < TAPS; ++k) {
                    // Each phase takes every fourth tap: phase 1 uses h[1], h[5] and so on up to
                    // h[93].
                    y += h[k * PHASES + phase] * stereo[2 * (i + k) + channel];
                }
                peak = std::max(peak, std::fabs(y / 32768.0));
            }
        }
    }
    return peak;
}

namespace {

double integrated(const std::vector<double>& w) {
    const std::size_t rate = LOUDNESS_RATE_HZ;
    // At 48 kHz these are blocks of 19200 frames, started every 4800, so neighbours share three
    // quarters of their audio.
    const std::vector<double> blocks = gated(windowPowers(w, rate * 4 / 10, rate / 10), -10.0);
    if (blocks.empty()) {
        return -1e9;
    }
    double sum = 0;
    for (double p : blocks) {
        sum += p;
    }
    return blockLoudness(sum / static_cast<double>(blocks.size()));
}

} // namespace

double integratedLoudness(const std::vector<int16_t>& stereo, std::size_t from, std::size_t to) {
    to = std::min(to, stereo.size() / 2);
    if (from >= to) {
        return -1e9;
    }
    // Filtering a copy starts the filters from rest at from, so audio before the span has no
    // effect on its figure.
    const std::vector<int16_t> span(stereo.begin() + static_cast<std::ptrdiff_t>(2 * from),
                                    stereo.begin() + static_cast<std::ptrdiff_t>(2 * to));
    return integrated(kWeighted(span));
}

Loudness measureLoudness(const std::vector<int16_t>& stereo) {
    Loudness result;
    const std::vector<double> w = kWeighted(stereo);
    const std::size_t rate = LOUDNESS_RATE_HZ;
    result.integratedLufs = integrated(w);

    std::vector<double> shortTerm = gated(windowPowers(w, rate * 3, rate / 10), -20.0);
    if (!shortTerm.empty()) {
        // Power and loudness rise together, so sorting the powers puts the loudnesses in order.
        std::sort(shortTerm.begin(), shortTerm.end());
        const auto at = [&](double fraction) {
            // The nearest rank, without interpolation: of 21 windows, 0.95 picks index 19 and 0.10
            // picks index 2.
            const std::size_t i = static_cast<std::size_t>(
                std::lround(fraction * static_cast<double>(shortTerm.size() - 1)));
            return blockLoudness(shortTerm[i]);
        };
        result.rangeLu = at(0.95) - at(0.10);
    }

    const double peak = truePeak(stereo);
    // The peak is an amplitude, hence 20 here where powers take 10.
    result.truePeakDbtp = peak > 0 ? 20.0 * std::log10(peak) : -1e9;
    for (int16_t s : stereo) {
        // Counts single samples at either end of the 16-bit range, so a frame clipped on both
        // channels adds two.
        result.clippedSamples += s >= 32767 || s <= -32768;
    }
    return result;
}

} // namespace songmix
