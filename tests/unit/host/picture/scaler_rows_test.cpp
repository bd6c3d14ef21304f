// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/cpu_features.h"
#include "host/picture/scaler_rows.h"
#include "host/picture/sharp_scaler.h"
#include "tests/support/kernel_reference.h"
#include "tests/support/sharp_scaler_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace host::picture;

namespace {

// Holds the fast row functions and the whole sharp scaler to plain or reference versions, byte for
// byte, on random pixels. Each comparison gives both sides the same input and output buffers that
// start out alike, so a stray write by one side shows as well as a wrong colour. Because two
// versions could share a mistake, some tests also check the plain result against the palette, the
// source pixels or values worked out by hand. The tests that call the vector versions directly
// first ask whether the processor has the instructions.
std::vector<uint32_t> randomPixels(reference::TestRandom& random, int count) {
    std::vector<uint32_t> pixels(static_cast<std::size_t>(count));
    for (auto& p : pixels) {
        p = random.next() << 8 | (random.next() & 0xFF);
    }
    return pixels;
}

std::array<uint32_t, 256> randomColours(reference::TestRandom& random) {
    std::array<uint32_t, 256> colours{};
    const auto pixels = randomPixels(random, 256);
    std::copy(pixels.begin(), pixels.end(), colours.begin());
    return colours;
}

} // namespace

TEST(ScalerRows, VectorLookUpsAndBlendsAreThePlainOnesByteForByte) {
    // The skip has to come before any vector call: it returns from the test, and the instructions
    // would fault on a processor without them.
    if (!cpu::hasAvx512Bytes()) {
        GTEST_SKIP() << "no byte vectors on this processor";
    }
    reference::TestRandom random(5);
    scaler::Palette palette;
    palette.set(randomColours(random));
    // Whole blocks of 64 and 16 and ragged ends.
    for (int count : {320, 1441, 7, 64}) {
        SCOPED_TRACE(count);
        // 1441 is 22 blocks of 64, two of 16 and one pixel over, while 7 is less than a single
        // block, so each way of ending a row is met.
        std::vector<uint8_t> indices(static_cast<std::size_t>(count));
        for (auto& i : indices) {
            i = uint8_t(random.next());
        }
        std::vector<uint32_t> plain(static_cast<std::size_t>(count)), vector = plain;
        scaler::colourRowPlain(indices.data(), count, palette, plain.data());
        scaler::colourRowVector(indices.data(), count, palette, vector.data());
        ASSERT_EQ(vector, plain);
        for (int i = 0; i < count; ++i) {
            // Ties the plain look-up to the palette itself, so that the two versions cannot pass
            // by being wrong in the same way.
            ASSERT_EQ(plain[std::size_t(i)], palette.colours[indices[std::size_t(i)]]);
        }
        const auto a = randomPixels(random, count);
        const auto b = randomPixels(random, count);
        // The weight counts 256ths, so 1 to 255 are all the blends in which both rows have a
        // share.
        for (uint32_t weight = 1; weight < 256; ++weight) {
            scaler::blendRowPlain(a.data(), b.data(), count, weight, plain.data());
            scaler::blendRowVector(a.data(), b.data(), count, weight, vector.data());
            ASSERT_EQ(vector, plain) << weight;
        }
    }
}

TEST(ScalerRows, VectorScalingAcrossIsThePlainOneByteForByte) {
    if (!cpu::hasAvx512Bytes()) {
        GTEST_SKIP() << "no byte vectors on this processor";
    }
    reference::TestRandom random(17);
    std::vector<uint32_t> colours = randomPixels(random, scaler::ACROSS_ROW);
    // Fractional widths from just over the source's to six times it, and
    // whole ones, where every tap is nearest.
    for (int width : {321, 333, 500, 1366, 1440, 1919, 640, 1920}) {
        SCOPED_TRACE(width);
        // Both versions work from the same taps, so a difference can only come from how they apply
        // them.
        const scaler::Across across = scaler::across(SharpScaler::taps(320, width));
        std::vector<uint32_t> plain(static_cast<std::size_t>(width) + 1, 0x5A5A5A5Au),
            vector = plain;
        scaler::scaleAcrossPlain(colours.data(), across, plain.data());
        scaler::scaleAcrossVector(colours.data(), across, vector.data());
        ASSERT_EQ(vector, plain);
        // Equal buffers alone would also pass if both versions wrote one pixel too many; the extra
        // pixel must still hold its filler.
        ASSERT_EQ(vector.back(), 0x5A5A5A5Au) << "past the row";
    }
}

TEST(ScalerRows, BlendsEachChannelAsTheWeightSays) {
    const std::vector<uint32_t> a{0xFF000000u, 0x00FF8040u}, b{0x00FFFFFFu, 0xFF00FF00u};
    std::vector<uint32_t> out(2);
    // The weight is the second row's share: 64 takes 64/256 of b and leaves 192/256 of a.
    scaler::blendRow(a.data(), b.data(), 2, 64, out.data());
    EXPECT_EQ(out[0], 0xBF3F3F3Fu); // 255 x 192/256 = 191, 255 x 64/256 = 63
    // Green is 128 x 192/256 + 255 x 64/256 = 159.75, cut to 159 or 0x9F, and blue is 64 x 192/256
    // = 48 or 0x30. The top byte is blended like the others: 255 x 64/256 gives 0x3F.
    EXPECT_EQ(out[1], 0x3FBF9F30u);
}

TEST(ScalerRows, WideningRepeatsEachColourAtEveryFactor) {
    reference::TestRandom random(9);
    const auto colours = randomPixels(random, 320);
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        // A guard past the row, which must stay.
        std::vector<uint32_t> plain(std::size_t(320 * k) + 4, 0x5A5A5A5Au), fast = plain;
        scaler::widenRowPlain(colours.data(), 320, k, plain.data());
        scaler::widenRow(colours.data(), 320, k, fast.data());
        // The guard pixels are part of both buffers, so this also catches a fast version that
        // stores whole vectors beyond the end of its row.
        ASSERT_EQ(fast, plain);
        for (int x = 0; x < 320 * k; ++x) {
            // At a factor of 3, outputs 0 to 2 take colour 0 and outputs 3 to 5 take colour 1.
            ASSERT_EQ(plain[std::size_t(x)], colours[std::size_t(x / k)]) << x;
        }
        ASSERT_EQ(plain[std::size_t(320 * k)], 0x5A5A5A5Au);
    }
}

TEST(SharpScaler, DrawsWhatTheFirstScalerDrewByteForByte) {
    reference::TestRandom random(13);
    std::vector<uint8_t> memory(65536);
    for (auto& m : memory) {
        m = uint8_t(random.next());
    }
    const auto colours = randomColours(random);
    // Whole-number widths from 1x to 7x with whole and fractional heights,
    // and fractional widths.
    for (const auto& [w, h] :
         {std::pair{320, 200}, std::pair{640, 400}, std::pair{640, 480}, std::pair{960, 720},
          std::pair{1280, 960}, std::pair{1600, 1200}, std::pair{1920, 1440}, std::pair{2240, 1680},
          std::pair{1440, 1080}, std::pair{500, 375}, std::pair{321, 241}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        // Three pixels of filler end each row, and the full comparison below covers them too.
        const int pitch = w + 3;
        std::vector<uint32_t> want(std::size_t(pitch) * h, 0x12345678u), got = want;
        reference::sharpScale(memory.data(), colours, w, h, want.data(), pitch);
        SharpScaler scaler;
        scaler.resize(w, h);
        scaler.scale(memory.data(), colours, got.data(), pitch);
        ASSERT_EQ(got, want);
        // Again, for the rows kept from the first picture.
        memory[1000] ^= 0xFF;
        reference::sharpScale(memory.data(), colours, w, h, want.data(), pitch);
        scaler.scale(memory.data(), colours, got.data(), pitch);
        ASSERT_EQ(got, want);
    }
}
