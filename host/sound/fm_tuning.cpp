// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/fm_tuning.h"

#include "music/sequencer.h"
#include "music/song_format.h"

#include <cmath>

namespace host::sound {

namespace {
// Works out the tuning as two offsets that add up in cents: how far each table F-number lies from
// equal temperament, and how far the emulator's whole-number step shifts everything.
// heardTuningCents() joins the two, while fmHeardFrequencyHz() applies the same shift as a ratio.
constexpr int A4_NOTE = 69;
constexpr double A4_HZ = 440.0;
constexpr uint32_t EMULATOR_CHIP_RATE_HZ = 49716;
constexpr uint32_t EMULATOR_STEP_ONE = 1024;

// Chip samples the emulator takes per second when it gives outputRateHz.
double emulatedChipRateHz(uint32_t outputRateHz) {
    // The integer division drops the fraction: at 48,000 Hz, 988.67 becomes 988, so the rate
    // returned is about 49,749 Hz, some 1.15 cents above the chip's.
    const uint64_t step = uint64_t{outputRateHz} * EMULATOR_STEP_ONE / EMULATOR_CHIP_RATE_HZ;
    return double(outputRateHz) * EMULATOR_STEP_ONE / double(step);
}
} // namespace

double fmEmulatorCents(uint32_t outputRateHz) {
    return 1200.0 * std::log2(emulatedChipRateHz(outputRateHz) / FM_SAMPLE_RATE_HZ);
}

double fmHeardFrequencyHz(unsigned fnumber, unsigned block, uint32_t outputRateHz) {
    return fmFrequencyHz(fnumber, block) * emulatedChipRateHz(outputRateHz) / FM_SAMPLE_RATE_HZ;
}

std::array<double, 12> heardTuningCents(uint32_t outputRateHz) {
    std::array<double, 12> cents = fmTuningCents();
    for (double& c : cents) {
        c += fmEmulatorCents(outputRateHz);
    }
    return cents;
}

double fmFrequencyHz(unsigned fnumber, unsigned block) {
    // For example, F-number 580 in block 4 gives about 439.99 Hz.
    return fnumber * std::ldexp(FM_SAMPLE_RATE_HZ, static_cast<int>(block)) / 1048576.0;
}

std::array<double, 12> fmTuningCents() {
    std::array<double, 12> cents{};
    for (int i = 0; i < 12; ++i) {
        // The table starts at the note NOTE_OFFSET (MIDI numbering) in block 0.
        const int note = NOTE_OFFSET + i;
        const double equal = A4_HZ * std::exp2((note - A4_NOTE) / 12.0);
        // Stored by pitch class, so the result starts at C whatever note the table starts at.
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

} // namespace host::sound
