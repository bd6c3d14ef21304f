// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/crt_look.h"

#include "host/picture/cpu_features.h"
#include "host/picture/crt_levels.h"

#include <algorithm>
#include <cmath>

namespace host::picture {

namespace {

// 8-bit screen levels in linear light, 16 bits (crt_levels.h goes back).
const std::array<uint16_t, 256>& toLinear() {
    // With a gamma of 2.2, level 128 comes to about 22% of full light; 0 and 255 map to exactly 0
    // and 65,535.
    static const std::array<uint16_t, 256> table = [] {
        std::array<uint16_t, 256> t{};
        for (int level = 0; level < 256; ++level) {
            t[std::size_t(level)] =
                uint16_t(std::lround(65535.0 * std::pow(level / 255.0, crt::GAMMA)));
        }
        return t;
    }();
    return table;
}

// Its peak is 1 and it is not normalised; resize divides by the sum of the weights instead.
double gaussian(double d, double sigma) {
    return std::exp(-0.5 * (d / sigma) * (d / sigma));
}

} // namespace

// The mean brightness, between top and bottom, of a Gaussian beam with a peak of 1: its integral,
// written with erf, divided by the height. Averaging over the row keeps thin beams from being
// missed between sample points. bottom must be greater than top.
double crt::beamCoverage(double top, double bottom, double centre) {
    const double k = 1.0 / (BEAM_SIGMA * std::sqrt(2.0));
    const double area = BEAM_SIGMA * std::sqrt(M_PI / 2.0) *
                        (std::erf((bottom - centre) * k) - std::erf((top - centre) * k));
    return area / (bottom - top);
}

crt::LinearPalette crt::linearPalette(const std::array<uint32_t, 256>& colours) {
    const auto& t = toLinear();
    LinearPalette linear{};
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = colours[i];
        linear[i] = {t[c >> 16 & 0xFF], t[c >> 8 & 0xFF], t[c & 0xFF]};
    }
    return linear;
}

bool crt::runs(Kernel kernel) {
    switch (kernel) {
    case Kernel::Avx512:
        return cpu::hasAvx512();
    case Kernel::Avx2:
        return cpu::hasAvx2();
    case Kernel::Portable:
        break;
    }
    return true;
}

crt::Kernel crt::fastestKernel() {
    // Widest vectors first, so the first that runs is taken.
    for (Kernel kernel : {Kernel::Avx512, Kernel::Avx2}) {
        if (runs(kernel)) {
            return kernel;
        }
    }
    return Kernel::Portable;
}

// A kernel this processor cannot run is replaced by the portable one, so the switches in softened
// and render never reach instructions it lacks.
CrtLook::CrtLook(crt::Kernel kernel) : kernel_(crt::runs(kernel) ? kernel : crt::Kernel::Portable) {
    // The tables are made now, not in the first frame.
    (void)toLinear();
    (void)crt::screenCurve();
    if (kernel_ == crt::Kernel::Portable) {
        (void)crt::screenLevels();
    }
}

// Works out once per size which source pixels and rows feed each output pixel and how strongly, so
// render needs no exponentials. It has to run before render, which goes by these tables; with a
// height of 0 there are no rows and nothing is drawn.
void CrtLook::resize(int width, int height) {
    using namespace crt;
    width = std::max(0, width);
    height = std::max(0, height);
    columns_.assign(std::size_t(width), Column{});
    std::vector<int> firstTaps(static_cast<std::size_t>(width));
    std::vector<std::array<uint32_t, 4>> weights(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        // The output pixel's centre in source pixels; source pixel j's centre is j + 0.5.
        const double u = (x + 0.5) * SOURCE_WIDTH / width;
        // The first of four neighbouring source pixels, two centres on each side of u. For u =
        // 10.3 that is 8, with centres 8.5, 9.5, 10.5 and 11.5.
        const int first = int(std::floor(u - 0.5)) - 1;
        double w[4];
        double sum = 0;
        for (int t = 0; t < 4; ++t) {
            w[t] = gaussian(u - (first + t + 0.5), SOFTNESS_SIGMA);
            sum += w[t];
        }
        Column& c = columns_[std::size_t(x)];
        // Rounded each, then the largest takes up the difference, so they
        // sum to exactly 65,536 and none goes below 0.
        int64_t given = 0;
        int largest = 0;
        for (int t = 0; t < 4; ++t) {
            // Past the edges the border pixel is repeated: taps -2, -1, 0 and 1 read pixels 0, 0,
            // 0 and 1.
            c.source[t] = uint16_t(std::clamp(first + t, 0, SOURCE_WIDTH - 1));
            c.weight[t] = uint32_t(std::lround(w[t] / sum * 65536.0));
            given += c.weight[t];
            largest = c.weight[t] > c.weight[largest] ? t : largest;
        }
        // Signed, because the difference can go either way: if the four add up to 65,537, the
        // largest loses one.
        c.weight[largest] = uint32_t(int64_t(c.weight[largest]) + 65536 - given);
        firstTaps[std::size_t(x)] = first;
        weights[std::size_t(x)] = c.weight;
    }
    layout_ = layoutColumns(firstTaps, weights);
    rows_.assign(std::size_t(height), Row{});
    for (int y = 0; y < height; ++y) {
        // The output row covers these scanlines; scanline k's beam is centred at k + 0.5.
        const double top = double(y) * SCANLINES / height;
        const double bottom = double(y + 1) * SCANLINES / height;
        const double centreRow = (y + 0.5) * SOURCE_HEIGHT / height;
        // Each source row is two scanlines high. The second row is the neighbour nearer to the
        // output row's centre: 10.3 gives rows 10 and 9, 10.7 gives 10 and 11.
        const int first = std::min(int(centreRow), SOURCE_HEIGHT - 1);
        const int second =
            std::clamp(centreRow - first < 0.5 ? first - 1 : first + 1, 0, SOURCE_HEIGHT - 1);
        auto light = [&](int row) {
            // Both of the source row's beams count, centred at 2 * row + 0.5 and 2 * row + 1.5.
            return GAIN * (beamCoverage(top, bottom, 2 * row + 0.5) +
                           beamCoverage(top, bottom, 2 * row + 1.5));
        };
        Row& r = rows_[std::size_t(y)];
        r.first = uint16_t(first);
        r.second = uint16_t(second);
        // Fixed point, with 256 standing for a light of 1.
        r.firstWeight = uint16_t(std::lround(256.0 * light(first)));
        // At the top and bottom edges the clamp makes both rows the same; a weight of 0 keeps its
        // light from being added twice.
        r.secondWeight = second == first ? 0 : uint16_t(std::lround(256.0 * light(second)));
    }
    for (auto& row : softened_) {
        row.assign(std::size_t(layout_.padded) * 3, 0);
    }
    softenedRow_ = {-1, -1, -1};
}

// Keeps the last softened rows in three slots by row % 3, so output rows that share a source row
// soften it once. Neighbouring rows, such as 9, 10 and 11, fall in different slots, so the two
// pointers render holds at a time never overwrite each other. A pointer is good until another row
// takes its slot.
const float* CrtLook::softened(int row, const uint8_t* memory) {
    const std::size_t slot = std::size_t(row % 3);
    float* planes = softened_[slot].data();
    if (softenedRow_[slot] != row) {
        softenedRow_[slot] = row;
        crt::linearRow(memory + row * crt::SOURCE_WIDTH, linear_, linearRow_);
        switch (kernel_) {
        case crt::Kernel::Avx512:
            crt::softenRowAvx512(layout_, linearRow_, planes);
            break;
        case crt::Kernel::Avx2:
            crt::softenRowAvx2(layout_, linearRow_, planes);
            break;
        case crt::Kernel::Portable:
            crt::softenRow(layout_, linearRow_, planes);
            break;
        }
    }
    return planes;
}

void CrtLook::render(const uint8_t* memory, const std::array<uint32_t, 256>& colours, uint32_t* out,
                     int pitchPixels) {
    // Set before any call to softened, which reads linear_.
    linear_ = crt::linearPalette(colours);
    // Memory or palette may have changed since the last call, and softened compares row numbers
    // only; -1 matches no row.
    softenedRow_ = {-1, -1, -1}; // a new picture
    for (const Row& row : rows_) {
        const crt::RowMix mix{softened(row.first, memory),
                              row.secondWeight == 0 ? nullptr : softened(row.second, memory),
                              row.firstWeight, row.secondWeight};
        switch (kernel_) {
        case crt::Kernel::Avx512:
            crt::shadeRowAvx512(mix, layout_.width, layout_.padded, out);
            break;
        case crt::Kernel::Avx2:
            crt::shadeRowAvx2(mix, layout_.width, layout_.padded, out);
            break;
        case crt::Kernel::Portable:
            crt::shadeRow(mix, layout_.width, layout_.padded, out);
            break;
        }
        // The pitch counts pixels, not bytes, and can be larger than the picture's width.
        out += pitchPixels;
    }
}

} // namespace host::picture
