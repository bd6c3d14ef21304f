// SPDX-License-Identifier: GPL-2.0-or-later
// Scales the 320x200 picture to an area of any size on the processor, the
// sharp way: as if enlarged by whole numbers with hard pixel edges first and
// smoothed only over the last, fractional step, so pixels stay square-edged
// and even. At whole-number scales nothing is smoothed at all.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host::picture {

class SharpScaler {
  public:
    // The output area; tables are made here, never while scaling.
    void resize(int width, int height);
    int width() const { return int(columns_.size()); }
    int height() const { return int(rows_.size()); }

    // Writes the area from display memory, each index through colours (pixel
    // values with four 8-bit channels in any order).
    void scale(const uint8_t* memory, const std::array<uint32_t, 256>& colours, uint32_t* out,
               int pitchPixels);

    // Where an output pixel's colour comes from along one axis: from source
    // pixel first, mixed with weight/256 of source pixel second.
    struct Tap {
        uint16_t first;
        uint16_t second;
        uint16_t weight;
        bool operator==(const Tap&) const = default;
    };
    static std::vector<Tap> taps(int sourceSize, int outputSize);

  private:
    const uint32_t* scaledRow(int sourceRow, const uint8_t* memory,
                              const std::array<uint32_t, 256>& colours);

    std::vector<Tap> columns_;
    std::vector<Tap> rows_;
    // Two source rows scaled across, and which rows they hold.
    std::array<std::vector<uint32_t>, 2> rowCache_;
    std::array<int, 2> cachedRow_{-1, -1};
    int nextSlot_ = 0;
};

} // namespace host::picture
