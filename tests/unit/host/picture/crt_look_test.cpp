// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/screen_shape.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

struct Drawn {
    int width, height;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    int red(int x, int y) const { return int(at(x, y) >> 16 & 0xFF); }
    int green(int x, int y) const { return int(at(x, y) >> 8 & 0xFF); }
    int blue(int x, int y) const { return int(at(x, y) & 0xFF); }
};

Drawn draw(const std::vector<uint8_t>& memory, const std::array<uint8_t, 768>& dac, int width,
           int height) {
    picture::CrtLook look;
    look.resize(width, height);
    Drawn d{width, height, std::vector<uint32_t>(std::size_t(width) * height)};
    look.render(memory.data(), picture::dacColours(dac), d.pixels.data(), width);
    return d;
}

std::array<uint8_t, 768> dacWith(std::initializer_list<std::array<uint8_t, 4>> entries) {
    std::array<uint8_t, 768> dac{};
    for (const auto& e : entries) {
        dac[e[0] * 3] = e[1];
        dac[e[0] * 3 + 1] = e[2];
        dac[e[0] * 3 + 2] = e[3];
    }
    return dac;
}

} // namespace

TEST(CrtLook, FourHundredScanlinesWithDarkGapsAndTheColourAtTheirMiddles) {
    // 1,200 rows: three a scanline, the middle one on the beam.
    const std::vector<uint8_t> memory(picture::PICTURE_PIXELS, 1);
    const Drawn d = draw(memory, dacWith({{1, 32, 63, 16}}), 1600, 1200);
    for (int y = 0; y < 1200; y += 3) {
        for (int x : {0, 801, 1599}) {
            // The middle row keeps the colour (the gain may lift it a little).
            EXPECT_NEAR(d.red(x, y + 1), 130, 8) << y;
            EXPECT_EQ(d.green(x, y + 1), 255) << y;
            EXPECT_NEAR(d.blue(x, y + 1), 65, 8) << y;
            // The rows at the scanline's edges are darker, the same hue.
            for (int edge : {y, y + 2}) {
                EXPECT_LT(d.green(x, edge), 215) << edge;
                EXPECT_GT(d.green(x, edge), 120) << edge;
                EXPECT_LT(d.red(x, edge), d.red(x, y + 1)) << edge;
            }
        }
    }
    // Both copies of a line look alike: the 200 lines are drawn twice.
    EXPECT_EQ(d.at(5, 1), d.at(5, 4));
}

TEST(CrtLook, SoftAlongTheLineButNoColourLeaksFar) {
    // Left half red, right half blue: the edge at x = 160 is soft.
    std::vector<uint8_t> memory(picture::PICTURE_PIXELS);
    for (int i = 0; i < picture::PICTURE_PIXELS; ++i) {
        memory[std::size_t(i)] = i % 320 < 160 ? 1 : 2;
    }
    const Drawn d = draw(memory, dacWith({{1, 63, 0, 0}, {2, 0, 0, 63}}), 1280, 960);
    const int y = 1; // on a beam
    // Each source pixel is 4 wide: the edge is at x = 640.
    EXPECT_GT(d.red(630, y), 200);
    EXPECT_EQ(d.blue(600, y), 0);
    EXPECT_GT(d.blue(639, y), 40) << "some blue reaches across the edge";
    EXPECT_GT(d.red(640, y), 40) << "some red reaches across the edge";
    EXPECT_EQ(d.red(680, y), 0);
    EXPECT_GT(d.blue(650, y), 200);
}

TEST(CrtLook, AnySizeFromTwiceUpIsEvenAndDarkensTheWholeAtMostALittle) {
    const std::vector<uint8_t> memory(picture::PICTURE_PIXELS, 1);
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{700, 525}, std::pair{1280, 960},
                               std::pair{1366, 1025}, std::pair{1600, 1200}}) {
        const Drawn d = draw(memory, dacWith({{1, 63, 63, 63}}), w, h);
        double sum = 0;
        int brightest = 0, darkest = 255;
        for (int y = 0; y < h; ++y) {
            const int g = d.green(w / 2, y);
            sum += g;
            brightest = std::max(brightest, g);
            darkest = std::min(darkest, g);
            EXPECT_EQ(d.green(0, y), g) << "a row is one colour across";
        }
        const double mean = sum / h;
        EXPECT_GT(mean, 190) << w << "x" << h;
        if (h < 700) {
            // Too few rows a scanline to show the gaps: even, not beating.
            EXPECT_LT(brightest - darkest, 40) << w << "x" << h;
        } else {
            EXPECT_GE(brightest, 245) << w << "x" << h;
            EXPECT_GT(brightest - darkest, 40) << w << "x" << h;
        }
    }
}

TEST(CrtLook, TablesStayInsideThePictureAndWeighEachColumnWhole) {
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{641, 481}, std::pair{1280, 960},
                               std::pair{1920, 1440}, std::pair{2560, 1920}}) {
        picture::CrtLook look;
        look.resize(w, h);
        for (const auto& c : look.columns()) {
            uint64_t sum = 0;
            for (int t = 0; t < 4; ++t) {
                EXPECT_LT(c.source[t], 320);
                EXPECT_LE(c.weight[t], 65536u);
                sum += c.weight[t];
            }
            ASSERT_EQ(sum, 65536u) << w << "x" << h;
        }
        for (const auto& r : look.rows()) {
            EXPECT_LT(r.first, 200);
            EXPECT_LT(r.second, 200);
        }
    }
}
