/*
 * Works out the pitch the chip gives each of the twelve table F-numbers in block 0, compares it
 * with equal temperament, and averages the deviations.
 */
#include "host/fm_tuning.h"

#include "music/sequencer.h"

#include <cmath>

namespace {
// The table starts at C sharp: MIDI note 13 is its entry 0 in block 0.
constexpr int FIRST_NOTE = 13;
constexpr int A4_NOTE = 69;
constexpr double A4_HZ = 440.0;
} // namespace

double fmFrequencyHz(unsigned fnumber, unsigned block) {
    return fnumber * std::ldexp(FM_SAMPLE_RATE_HZ, static_cast<int>(block)) / 1048576.0;
}

std::array<double, 12> fmTuningCents() {
    std::array<double, 12> cents{};
    for (int i = 0; i < 12; ++i) {
        const int note = FIRST_NOTE + i;
        const double equal = A4_HZ * std::exp2((note - A4_NOTE) / 12.0);
        // Note 13 fills entry 1 and the last, note 24, wraps to entry 0, so the result starts at
        // C.
        cents[static_cast<std::size_t>(note % 12)] =
            1200.0 * std::log2(fmFrequencyHz(FNUMBER_TABLE[i], 0) / equal);
    }
    return cents;
}

double fmMeanTuningCents() {
    double sum = 0;
    for (double c : fmTuningCents()) {
        sum += c;
    }
    return sum / 12;
}
