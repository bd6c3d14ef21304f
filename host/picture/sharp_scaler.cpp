// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/sharp_scaler.h"

#include "host/picture/scaler_rows.h"
#include "host/picture/screen_shape.h"

#include <algorithm>
#include <cmath>

namespace host::picture {

std::vector<SharpScaler::Tap> SharpScaler::taps(int sourceSize, int outputSize) {
    // The whole-number enlargement first: source pixel s covers enlarged
    // pixels s*k .. s*k + k - 1.
    const int k = std::max(1, outputSize / sourceSize);
    const int enlarged = sourceSize * k;
    std::vector<Tap> result(std::size_t(std::max(0, outputSize)));
    for (int i = 0; i < outputSize; ++i) {
        // The output pixel's centre in the enlarged picture, then a linear
        // look between its two nearest enlarged pixels.
        const double at =
            std::clamp((i + 0.5) * enlarged / outputSize - 0.5, 0.0, double(enlarged - 1));
        const int p = int(std::floor(at));
        // The last enlarged pixel has no neighbour to its right, so it is paired with itself.
        const int q = std::min(p + 1, enlarged - 1);
        const uint16_t first = uint16_t(p / k);
        const uint16_t second = uint16_t(q / k);
        // Two enlarged pixels of the same source pixel need no mixing, which keeps the picture
        // sharp. From 320 to 800, k is 2: output 1 lies at 0.7, between two copies of source 0, so
        // its weight is 0; output 2 lies at 1.5, between sources 0 and 1, so its weight is 128.
        const int weight = first == second ? 0 : int(std::lround((at - p) * 256));
        if (weight == 0) {
            result[i] = Tap{first, first, 0};
        } else if (weight == 256) {
            // Rounding can reach a full 256, which is simply the second pixel; stored this way, a
            // weight in a Tap stays below 256 and 0 is the one sign for a plain copy.
            result[i] = Tap{second, second, 0};
        } else {
            result[i] = Tap{first, second, uint16_t(weight)};
        }
    }
    return result;
}

void SharpScaler::resize(int width, int height) {
    columns_ = scaler::across(taps(PICTURE_WIDTH, width));
    rows_ = taps(PICTURE_HEIGHT, height);
    // 960 gives 3 and 800 gives 0; 0 tells scale() to go through the taps across.
    wholeWidth_ = width > 0 && width % PICTURE_WIDTH == 0 ? width / PICTURE_WIDTH : 0;
    for (auto& row : colourRows_.row) {
        // Longer than the picture is wide, because the vector form of scaleAcross() reads past the
        // last pixel.
        row.assign(scaler::ACROSS_ROW, 0);
    }
    for (auto& row : scaledRows_.row) {
        row.assign(wholeWidth_ != 0 ? 0 : std::size_t(std::max(0, width)), 0);
    }
    blended_.assign(PICTURE_WIDTH, 0);
}

// Keeps the last two rows made. Output rows ask for source rows in rising order, so the slot
// replaced is the older one, and the row just taken as first survives the request for second. When
// made comes back true the slot is already marked as holding sourceRow, so the caller must fill
// it.
uint32_t* SharpScaler::Slots::take(int sourceRow, bool& made) {
    for (int slot = 0; slot < 2; ++slot) {
        if (source[slot] == sourceRow) {
            made = false;
            return row[slot].data();
        }
    }
    const int slot = next;
    next ^= 1;
    source[slot] = sourceRow;
    made = true;
    return row[slot].data();
}

const uint32_t* SharpScaler::colourRow(int sourceRow, const uint8_t* memory) {
    bool made = false;
    uint32_t* row = colourRows_.take(sourceRow, made);
    if (made) {
        scaler::colourRow(memory + sourceRow * PICTURE_WIDTH, PICTURE_WIDTH, palette_, row);
    }
    return row;
}

const uint32_t* SharpScaler::scaledRow(int sourceRow, const uint8_t* memory) {
    bool made = false;
    uint32_t* out = scaledRows_.take(sourceRow, made);
    if (made) {
        // The palette look-up is asked for only when the scaled row is missing, so a source row
        // used by several output rows is scaled once.
        scaler::scaleAcross(colourRow(sourceRow, memory), columns_, out);
    }
    return out;
}

void SharpScaler::scale(const uint8_t* memory, const std::array<uint32_t, 256>& colours,
                        uint32_t* out, int pitchPixels) {
    // A new picture.
    palette_.set(colours);
    // No source row is -1, so both caches start empty; otherwise row numbers matching the previous
    // picture's would bring back its pixels.
    colourRows_.source = {-1, -1};
    scaledRows_.source = {-1, -1};
    const int width = int(columns_.taps.size());
    for (const Tap& tap : rows_) {
        if (wholeWidth_ != 0) {
            // Mixed at the source's width, then widened: each pixel is
            // written once, straight into the output.
            const uint32_t* row = colourRow(tap.first, memory);
            if (tap.weight != 0) {
                scaler::blendRow(row, colourRow(tap.second, memory), PICTURE_WIDTH, tap.weight,
                                 blended_.data());
                // The blend goes to a buffer of its own because the rows in the slots may be
                // needed again for the next output row.
                row = blended_.data();
            }
            scaler::widenRow(row, PICTURE_WIDTH, wholeWidth_, out);
        } else {
            const uint32_t* row = scaledRow(tap.first, memory);
            if (tap.weight == 0) {
                std::copy(row, row + width, out);
            } else {
                scaler::blendRow(row, scaledRow(tap.second, memory), width, tap.weight, out);
            }
        }
        // Steps by the pitch, so pixels beyond the scaled width are not touched.
        out += pitchPixels;
    }
}

} // namespace host::picture
