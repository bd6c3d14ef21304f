// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/crt_look.h"

#include <algorithm>
#include <cmath>

namespace host::picture {

namespace {

// Linear light in 16 bits and back to 8-bit screen levels.
struct Transfer {
    std::array<uint16_t, 256> toLinear{};
    std::vector<uint8_t> toScreen = std::vector<uint8_t>(65536);
    Transfer() {
        for (int level = 0; level < 256; ++level) {
            toLinear[level] = uint16_t(std::lround(65535.0 * std::pow(level / 255.0, crt::GAMMA)));
        }
        for (int v = 0; v < 65536; ++v) {
            toScreen[v] = uint8_t(std::lround(255.0 * std::pow(v / 65535.0, 1.0 / crt::GAMMA)));
        }
    }
};

const Transfer& transfer() {
    static const Transfer t;
    return t;
}

double gaussian(double d, double sigma) {
    return std::exp(-0.5 * (d / sigma) * (d / sigma));
}

} // namespace

double crt::beamCoverage(double top, double bottom, double centre) {
    const double k = 1.0 / (BEAM_SIGMA * std::sqrt(2.0));
    const double area = BEAM_SIGMA * std::sqrt(M_PI / 2.0) *
                        (std::erf((bottom - centre) * k) - std::erf((top - centre) * k));
    return area / (bottom - top);
}

crt::LinearPalette crt::linearPalette(const std::array<uint32_t, 256>& colours) {
    const Transfer& t = transfer();
    LinearPalette linear{};
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = colours[i];
        linear[i] = {t.toLinear[c >> 16 & 0xFF], t.toLinear[c >> 8 & 0xFF], t.toLinear[c & 0xFF]};
    }
    return linear;
}

CrtLook::CrtLook() {
    (void)transfer();
}

void CrtLook::resize(int width, int height) {
    using namespace crt;
    width = std::max(0, width);
    height = std::max(0, height);
    columns_.assign(std::size_t(width), Column{});
    for (int x = 0; x < width; ++x) {
        // The output pixel's centre in source pixels; source pixel j's centre is j + 0.5.
        const double u = (x + 0.5) * SOURCE_WIDTH / width;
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
            c.source[t] = uint16_t(std::clamp(first + t, 0, SOURCE_WIDTH - 1));
            c.weight[t] = uint32_t(std::lround(w[t] / sum * 65536.0));
            given += c.weight[t];
            largest = c.weight[t] > c.weight[largest] ? t : largest;
        }
        c.weight[largest] = uint32_t(int64_t(c.weight[largest]) + 65536 - given);
    }
    rows_.assign(std::size_t(height), Row{});
    for (int y = 0; y < height; ++y) {
        // The output row covers these scanlines; scanline k's beam is centred at k + 0.5.
        const double top = double(y) * SCANLINES / height;
        const double bottom = double(y + 1) * SCANLINES / height;
        const double centreRow = (y + 0.5) * SOURCE_HEIGHT / height;
        const int first = std::min(int(centreRow), SOURCE_HEIGHT - 1);
        const int second =
            std::clamp(centreRow - first < 0.5 ? first - 1 : first + 1, 0, SOURCE_HEIGHT - 1);
        auto light = [&](int row) {
            return GAIN * (beamCoverage(top, bottom, 2 * row + 0.5) +
                           beamCoverage(top, bottom, 2 * row + 1.5));
        };
        Row& r = rows_[std::size_t(y)];
        r.first = uint16_t(first);
        r.second = uint16_t(second);
        r.firstWeight = uint16_t(std::lround(256.0 * light(first)));
        r.secondWeight = second == first ? 0 : uint16_t(std::lround(256.0 * light(second)));
    }
    for (auto& row : rowCache_) {
        row.assign(std::size_t(width) * 3, 0);
    }
    cachedRow_ = {-1, -1, -1};
}

const uint16_t* CrtLook::sourceRow(int row, const uint8_t* memory) {
    const int slot = row % 3;
    uint16_t* out = rowCache_[std::size_t(slot)].data();
    if (cachedRow_[std::size_t(slot)] == row) {
        return out;
    }
    cachedRow_[std::size_t(slot)] = row;
    const uint8_t* from = memory + row * crt::SOURCE_WIDTH;
    const Column* column = columns_.data();
    const int width = int(columns_.size());
    for (int x = 0; x < width; ++x) {
        const Column& c = column[x];
        const auto& p0 = linear_[from[c.source[0]]];
        const auto& p1 = linear_[from[c.source[1]]];
        const auto& p2 = linear_[from[c.source[2]]];
        const auto& p3 = linear_[from[c.source[3]]];
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t sum = p0[ch] * c.weight[0] + p1[ch] * c.weight[1] +
                                 p2[ch] * c.weight[2] + p3[ch] * c.weight[3];
            out[3 * x + ch] = uint16_t(sum >> 16);
        }
    }
    return out;
}

void CrtLook::render(const uint8_t* memory, const std::array<uint32_t, 256>& colours, uint32_t* out,
                     int pitchPixels) {
    const Transfer& t = transfer();
    linear_ = crt::linearPalette(colours);
    cachedRow_ = {-1, -1, -1}; // a new picture
    const int width = int(columns_.size());
    const uint8_t* screen = t.toScreen.data();
    for (const Row& row : rows_) {
        const uint16_t* a = sourceRow(row.first, memory);
        const uint32_t wa = row.firstWeight;
        if (row.secondWeight == 0) {
            for (int x = 0; x < width; ++x) {
                const uint32_t r = std::min<uint32_t>(65535, (a[3 * x] * wa) >> 8);
                const uint32_t g = std::min<uint32_t>(65535, (a[3 * x + 1] * wa) >> 8);
                const uint32_t b = std::min<uint32_t>(65535, (a[3 * x + 2] * wa) >> 8);
                out[x] =
                    0xFF000000u | uint32_t(screen[r]) << 16 | uint32_t(screen[g]) << 8 | screen[b];
            }
        } else {
            const uint16_t* b2 = sourceRow(row.second, memory);
            const uint32_t wb = row.secondWeight;
            for (int x = 0; x < width; ++x) {
                const uint32_t r = std::min<uint32_t>(65535, (a[3 * x] * wa + b2[3 * x] * wb) >> 8);
                const uint32_t g =
                    std::min<uint32_t>(65535, (a[3 * x + 1] * wa + b2[3 * x + 1] * wb) >> 8);
                const uint32_t b =
                    std::min<uint32_t>(65535, (a[3 * x + 2] * wa + b2[3 * x + 2] * wb) >> 8);
                out[x] =
                    0xFF000000u | uint32_t(screen[r]) << 16 | uint32_t(screen[g]) << 8 | screen[b];
            }
        }
        out += pitchPixels;
    }
}

} // namespace host::picture
