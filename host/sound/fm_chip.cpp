// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/sound/fm_chip.h"

#include <adplug/nemuopl.h>

namespace host::sound {

namespace {
// CNemuopl renders in slices; keep each call small and allocation-free.
constexpr uint32_t SLICE_FRAMES = 512;
} // namespace

FmChip::FmChip(uint32_t sampleRateHz)
    : chip_(std::make_unique<CNemuopl>(static_cast<int>(sampleRateHz))) {
    chip_->init();
}

FmChip::~FmChip() = default;

void FmChip::oplWrite(uint8_t reg, uint8_t value) {
    chip_->write(reg, value);
}

void FmChip::render(int16_t* out, uint32_t frames) {
    while (frames > 0) {
        const uint32_t n = frames < SLICE_FRAMES ? frames : SLICE_FRAMES;
        chip_->update(out, static_cast<int>(n));
        out += 2 * n;
        frames -= n;
    }
}

} // namespace host::sound
