// SPDX-License-Identifier: GPL-2.0-or-later
// The look of a VGA monitor showing mode 13h, computed on the processor:
// each of the 200 lines is drawn twice, as the card does, so the tube shows
// 400 scanlines; each scanline is a beam of light with darker gaps between
// it and the next, and the beam is a little soft from side to side. Light
// adds up in linear intensity, so the colours of flat areas stay as the DAC
// gives them at the middle of each scanline. Any output size works; the
// scanlines are resolved from about 2.4 output rows each (a 4x window) and
// fade to an even, slightly dimmed picture below that rather than beat.
//
// The graphics card's shader (host/live/video/crt_shader) draws the same
// look from the same tables.
#pragma once

#include "host/picture/crt_rows.h"

#include <array>
#include <cstdint>
#include <vector>

namespace host::picture {

namespace crt {

constexpr int SOURCE_WIDTH = 320;
constexpr int SOURCE_HEIGHT = 200;
constexpr int SCANLINES = 400; // each source line drawn twice
// The beam's profile across a scanline: a Gaussian of this standard
// deviation, in scanline heights.
constexpr double BEAM_SIGMA = 0.24;
// The softness along a scanline: a Gaussian of this deviation, in source pixels.
constexpr double SOFTNESS_SIGMA = 0.35;
// Brightness made up for the gaps, in linear light; clipped at full.
constexpr double GAIN = 1.10;
// Levels on screen are this power of intensity.
constexpr double GAMMA = 2.2;

// How bright a beam centred at centre is on average over the rows from top
// to bottom (scanline units), relative to its peak.
double beamCoverage(double top, double bottom, double centre);

// Colours (ARGB8888) in linear light.
LinearPalette linearPalette(const std::array<uint32_t, 256>& colours);

// The per-pixel loops (crt_rows.h): portable, or in 256- or 512-bit vectors.
enum class Kernel { Portable, Avx2, Avx512 };
// Whether this processor runs it, and the fastest it runs.
bool runs(Kernel kernel);
Kernel fastestKernel();

} // namespace crt

class CrtLook {
  public:
    // A kernel this processor cannot run is taken as the portable one.
    explicit CrtLook(crt::Kernel kernel = crt::fastestKernel());
    // The output area; tables are made here, never while drawing.
    void resize(int width, int height);
    int width() const { return int(columns_.size()); }
    int height() const { return int(rows_.size()); }

    // Writes the area from display memory, each index through colours
    // (ARGB8888); the output is ARGB8888 too.
    void render(const uint8_t* memory, const std::array<uint32_t, 256>& colours, uint32_t* out,
                int pitchPixels);

    // Where an output column's colour comes from: four neighbouring source
    // pixels from first on (clamped at the edges), weights summing to 65,536.
    struct Column {
        std::array<uint16_t, 4> source;
        std::array<uint32_t, 4> weight;
    };
    // An output row: weight/256 of source row first's light and of second's.
    struct Row {
        uint16_t first;
        uint16_t second;
        uint16_t firstWeight;
        uint16_t secondWeight;
    };
    const std::vector<Column>& columns() const { return columns_; }
    const std::vector<Row>& rows() const { return rows_; }

  private:
    const float* softened(int row, const uint8_t* memory);

    crt::Kernel kernel_;
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    crt::ColumnLayout layout_;
    crt::LinearPalette linear_{};
    crt::LinearRow linearRow_{};
    // Three source rows softened (slot = row mod 3: the rows asked for only
    // ever move down), and which rows they hold.
    std::array<std::vector<float>, 3> softened_;
    std::array<int, 3> softenedRow_{-1, -1, -1};
};

} // namespace host::picture
