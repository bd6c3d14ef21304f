// SPDX-License-Identifier: GPL-2.0-or-later
// Scales the 320x200 picture to an area of any size on the processor, the
// sharp way: as if enlarged by whole numbers with hard pixel edges first and
// smoothed only over the last, fractional step, so pixels stay square-edged
// and even. At whole-number scales nothing is smoothed at all.
#pragma once

#include "host/picture/scaler_rows.h"

#include <array>
#include <cstdint>
#include <vector>

namespace host::picture {

class SharpScaler {
  public:
    // The output area; tables are made here, never while scaling.
    void resize(int width, int height);
    int width() const { return int(columns_.taps.size()); }
    int height() const { return int(rows_.size()); }

    // Writes the area from display memory, each index through colours (pixel
    // values with four 8-bit channels in any order).
    void scale(const uint8_t* memory, const std::array<uint32_t, 256>& colours, uint32_t* out,
               int pitchPixels);

    using Tap = scaler::Tap;
    static std::vector<Tap> taps(int sourceSize, int outputSize);

  private:
    // A source row through the palette, then scaled across to the width (at
    // whole-number widths only when fractional), from two slots holding the
    // rows last asked for: rows are asked for top to bottom, two at a time.
    const uint32_t* colourRow(int sourceRow, const uint8_t* memory);
    const uint32_t* scaledRow(int sourceRow, const uint8_t* memory);

    scaler::Across columns_;
    std::vector<Tap> rows_;
    // Width over 320 when whole, else 0.
    int wholeWidth_ = 0;
    struct Slots {
        std::array<std::vector<uint32_t>, 2> row;
        std::array<int, 2> source{-1, -1};
        int next = 0;
        uint32_t* take(int sourceRow, bool& made);
    };
    scaler::Palette palette_;
    Slots colourRows_;
    Slots scaledRows_;
    std::vector<uint32_t> blended_;
};

} // namespace host::picture
