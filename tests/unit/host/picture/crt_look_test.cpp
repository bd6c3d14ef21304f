// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/cpu_features.h"
#include "host/picture/crt_levels.h"
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/screen_shape.h"
#include "tests/support/crt_look_reference.h"
#include "tests/support/kernel_reference.h"

#include <gtest/gtest.h>

#include <vector>

using namespace host;

namespace {

// Checks the CRT look through finished pictures, through the column and row tables that resize
// builds, and through the light-to-level conversion over its whole 16-bit range. The first tests
// paint flat or two-coloured screens with draw and read single channels back through Drawn, so
// they judge what is seen and not how it is computed. The kernel test gives one random frame to a
// reference renderer and to each kernel the processor can run: a kernel may differ from the
// reference by one level, but not from another kernel. A look must be resized before it renders or
// its tables are read.
struct Drawn {
    int width, height;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    int red(int x, int y) const { return int(at(x, y) >> 16 & 0xFF); }
    int green(int x, int y) const { return int(at(x, y) >> 8 & 0xFF); }
    int blue(int x, int y) const { return int(at(x, y) & 0xFF); }
};

// The pitch handed to render is the width itself, so the rows lie end to end; Drawn::at counts on
// that when it multiplies y by width.
Drawn draw(const std::vector<uint8_t>& memory, const std::array<uint8_t, 768>& dac, int width,
           int height) {
    picture::CrtLook look;
    look.resize(width, height);
    Drawn d{width, height, std::vector<uint32_t>(std::size_t(width) * height)};
    look.render(memory.data(), picture::dacColours(dac), d.pixels.data(), width);
    return d;
}

// Each entry is an index, then red, green and blue as six-bit levels from 0 to 63. {1, 32, 63, 16}
// fills bytes 3, 4 and 5; colours not named stay black.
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
    // Levels 32, 63 and 16 become 130, 255 and 65 in eight bits, which are the values the middle
    // rows are held to.
    const Drawn d = draw(memory, dacWith({{1, 32, 63, 16}}), 1600, 1200);
    for (int y = 0; y < 1200; y += 3) {
        for (int x : {0, 801, 1599}) {
            // The middle row keeps the colour (the gain may lift it a little).
            EXPECT_NEAR(d.red(x, y + 1), 130, 8) << y;
            // Green is already at 255, so the gain has no room to lift it and the check can be
            // exact, unlike those for red and blue.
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
    // Columns 600 and 680 are 40 pixels, or ten source pixels, from the edge on either side: there
    // the other colour must be exactly zero, not merely faint.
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
            // One column stands for the whole row, because the picture is a single colour and
            // column 0 is held to the same value below.
            const int g = d.green(w / 2, y);
            sum += g;
            brightest = std::max(brightest, g);
            darkest = std::min(darkest, g);
            EXPECT_EQ(d.green(0, y), g) << "a row is one colour across";
        }
        const double mean = sum / h;
        // White is 255, so a mean above 190 lets the dark gaps cost at most about a quarter of the
        // level.
        EXPECT_GT(mean, 190) << w << "x" << h;
        // The 400 scanlines get 1.2 rows each at 480 and 1.3 at 525, but 2.4 or more from 960 up,
        // so any limit between 525 and 960 would part the two cases.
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
                // The limit itself is allowed: one source pixel may carry the whole weight of a
                // column.
                EXPECT_LE(c.weight[t], 65536u);
                sum += c.weight[t];
            }
            // 65,536 stands for one. A smaller or larger sum would darken or brighten that column,
            // and a flat colour would show upright stripes.
            ASSERT_EQ(sum, 65536u) << w << "x" << h;
        }
        for (const auto& r : look.rows()) {
            // The rows name lines of the 200-line source, not of the 400 scanlines, since each
            // line is drawn twice.
            EXPECT_LT(r.first, 200);
            EXPECT_LT(r.second, 200);
        }
    }
}

TEST(CrtLevels, EveryLightIsWithinOneLevelOfTheExactPowerAndRarelyOff) {
    const reference::CrtRender exact;
    int off = 0;
    int previous = 0;
    for (uint32_t light = 0; light < 65536; ++light) {
        const int level = picture::crt::screenLevel(light);
        const int want = exact.level(light);
        ASSERT_LE(std::abs(level - want), 1) << light;
        // A fall between neighbouring lights would show as a band in a smooth shade, even with
        // both levels inside the one-level tolerance.
        ASSERT_GE(level, previous) << "brighter light, never a darker level: " << light;
        off += level != want;
        previous = level;
    }
    EXPECT_EQ(picture::crt::screenLevel(0), 0);
    EXPECT_EQ(picture::crt::screenLevel(1), exact.level(1)); // the steepest step, 0 to 2
    EXPECT_EQ(picture::crt::screenLevel(65535), 255);
    // Off only where the exact power lies within a hair of a half level.
    EXPECT_LT(off, 200);
}

// A picture of every index at random and a palette of random levels, black
// and full white among them.
struct RandomFrame {
    // All 65,536 bytes are filled, more than the 320 x 200 = 64,000 the picture shows.
    std::vector<uint8_t> memory = std::vector<uint8_t>(65536);
    std::array<uint32_t, 256> colours{};
    // The memory is drawn before the palette from one generator, so changing the order or the
    // number of draws gives a different frame for the same seed.
    explicit RandomFrame(uint32_t seed) {
        reference::TestRandom random(seed);
        for (auto& m : memory) {
            m = uint8_t(random.next());
        }
        std::array<uint8_t, 768> dac{};
        for (auto& level : dac) {
            // The remainder keeps each level within the six bits of the DAC, 0 to 63.
            level = uint8_t(random.next() % 64);
        }
        // This comes after the random fill, which would otherwise overwrite it: bytes 0 to 2 make
        // colour 0 black, and bytes 3 to 5 make colour 1 full white.
        for (int i = 0; i < 3; ++i) {
            dac[std::size_t(i)] = 0;
            dac[std::size_t(3 + i)] = 63;
        }
        colours = picture::dacColours(dac);
    }
};

TEST(CrtLook, EachKernelDrawsTheFirstDrawingsLookWithinOneLevel) {
    const reference::CrtRender first;
    const RandomFrame frame(3);
    std::vector<picture::crt::Kernel> kernels;
    for (picture::crt::Kernel kernel : {picture::crt::Kernel::Portable, picture::crt::Kernel::Avx2,
                                        picture::crt::Kernel::Avx512}) {
        // A kernel the processor cannot run is left out, as its instructions would stop the test.
        // The order is kept, so the first one that runs is the one the others are compared with at
        // the end.
        if (picture::crt::runs(kernel)) {
            kernels.push_back(kernel);
        }
    }
    // Whole and odd widths, one too narrow for the vector kernel's windows,
    // and a pitch wider than the picture.
    for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{1600, 1200}, std::pair{1441, 1080},
                               std::pair{641, 481}, std::pair{333, 250}, std::pair{100, 75}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const int pitch = w + 5;
        picture::CrtLook tables;
        tables.resize(w, h);
        std::vector<uint32_t> want(std::size_t(pitch) * h);
        // The reference takes its columns and rows from a CrtLook of the same size, so this
        // comparison covers the drawing and not the tables, which have a test of their own.
        first.render(tables, frame.memory.data(), frame.colours, want.data(), pitch);
        std::vector<std::vector<uint32_t>> drawn;
        for (picture::crt::Kernel kernel : kernels) {
            picture::CrtLook look(kernel);
            look.resize(w, h);
            std::vector<uint32_t> out(std::size_t(pitch) * h, 0x12345678);
            look.render(frame.memory.data(), frame.colours, out.data(), pitch);
            int off = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < pitch; ++x) {
                    const std::size_t i = std::size_t(y) * pitch + x;
                    if (x >= w) {
                        ASSERT_EQ(out[i], 0x12345678u) << "past the row at " << x << "," << y;
                        continue;
                    }
                    // The filler's top byte is 0x12, so a pixel the kernel never wrote fails here
                    // before its colours are compared.
                    ASSERT_EQ(out[i] >> 24, 0xFFu);
                    for (int shift : {0, 8, 16}) {
                        const int got = int(out[i] >> shift & 0xFF);
                        const int exact = int(want[i] >> shift & 0xFF);
                        ASSERT_LE(std::abs(got - exact), 1) << x << "," << y;
                        off += got != exact;
                    }
                }
            }
            // Three channels a pixel and one level in a hundred: at 100 x 75 that is 22,500
            // levels, of which fewer than 225 may be off.
            EXPECT_LT(off, w * h * 3 / 100) << "most levels as exact as before";
            drawn.push_back(std::move(out));
        }
        // With only one kernel to run there is nothing to compare and the loop does no work.
        for (std::size_t k = 1; k < drawn.size(); ++k) {
            EXPECT_EQ(drawn[k], drawn[0]) << "every kernel, the same picture";
        }
    }
}
