// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/filters.h"
#include "raster/random.h"
#include "tests/support/kernel_reference.h"

#include <gtest/gtest.h>

#include <algorithm>

using reference::OwnedLayer;
using reference::TestRandom;

namespace {

// Checks the layer filters on 65,536-byte blocks, against worked values or against plain reference
// versions run on a copy of the same input. Whole blocks are mostly compared, so bytes below the
// 200 picture rows count too. The wobble tests reset or set the shared random generator, run the
// copy, and predict its shifts from the same draws. That copy writes through the global
// DrawTarget, which has to be aimed at a block before the call.
std::vector<uint8_t> row(OwnedLayer& layer, int y, int from, int count) {
    return std::vector<uint8_t>(layer.bytes.begin() + y * 320 + from,
                                layer.bytes.begin() + y * 320 + from + count);
}

using Bytes = std::vector<uint8_t>;

} // namespace

TEST(DecayBlur, FlatSixteensDecayFromTheEdges) {
    OwnedLayer layer;
    std::fill(layer.bytes.begin(), layer.bytes.end(), 16);
    decayBlur(layer.at());

    EXPECT_EQ(row(layer, 0, 0, 320), Bytes(320, 0));
    EXPECT_EQ(row(layer, 1, 0, 4), (Bytes{0, 6, 8, 9}));
    EXPECT_EQ(row(layer, 1, 317, 3), (Bytes{9, 4, 0}));
    EXPECT_EQ(row(layer, 100, 0, 4), (Bytes{0, 12, 14, 14}));
    EXPECT_EQ(row(layer, 199, 0, 3), (Bytes{0, 7, 7}));
    EXPECT_EQ(row(layer, 201, 0, 4), (Bytes{0, 13, 15, 15}));
    // Row 202 loses only its first byte, so offset 64,640 is the last one the pass changes.
    EXPECT_EQ(layer.bytes[202 * 320], 0);
    EXPECT_EQ(row(layer, 202, 1, 319), Bytes(319, 16));
    for (int y = 1; y <= 201; ++y) {
        EXPECT_EQ(layer.bytes[y * 320], 0) << "row " << y;
        EXPECT_EQ(layer.bytes[y * 320 + 319], 0) << "row " << y;
    }
    // 64,000 bytes are the 200 picture rows. The decay reaches the middle of a row as well as its
    // edges, so no 15 or 16 is left there.
    EXPECT_LE(*std::max_element(layer.bytes.begin(), layer.bytes.begin() + 64000), 14);
    // Rows 203 and 204 lie beyond the pass.
    EXPECT_EQ(Bytes(layer.bytes.begin() + 202 * 320 + 320, layer.bytes.end()),
              Bytes(65536 - 203 * 320, 16));
}

// A decay that went below 0 would wrap a byte to 255 and show here. The start of 40,000 also
// carries the rows past the end of the block.
TEST(DecayBlur, ZerosStayZero) {
    OwnedLayer layer;
    decayBlur(layer.at(40000));
    EXPECT_EQ(layer.bytes, Bytes(65536, 0));
}

TEST(DecayBlur, MatchesTheLiteralPassOnAnyContentAndStart) {
    // Starts that keep the rows inside the block, that put the wrap at
    // every kind of place, and the largest one.
    const uint16_t starts[] = {0, 1, 319, 576, 577, 640, 1000, 32768, 64959, 65000, 65535};
    TestRandom random(7);
    for (uint16_t start : starts) {
        // The fill keeps bytes below the modulo: 17 gives 0 to 16, 256 the full range, and 3 gives
        // 0 to 2, where the decay meets zero at once.
        for (uint32_t modulo : {17u, 256u, 3u}) {
            OwnedLayer layer;
            random.fill(layer, modulo);
            // Both versions work in place, so the copy has to be taken before either of them runs.
            OwnedLayer expected = layer;
            reference::decayBlur(expected.bytes.data(), start);
            decayBlur(layer.at(start));
            ASSERT_EQ(layer.bytes, expected.bytes) << "start " << start << " modulo " << modulo;
        }
    }
}

TEST(DecayBlur, MatchesTheLiteralPassOnSparseDots) {
    // Text-like content: mostly 0, dots of 16, many passes in a row.
    TestRandom random(11);
    OwnedLayer layer;
    for (uint8_t& b : layer.bytes) {
        b = random.next() % 23 == 0 ? 16 : 0;
    }
    OwnedLayer expected = layer;
    // Each block feeds its own result into the next pass. Comparing after every pass names the
    // first one that differs, before the error spreads.
    for (int pass = 0; pass < 20; ++pass) {
        reference::decayBlur(expected.bytes.data(), 0);
        decayBlur(layer.at());
        ASSERT_EQ(layer.bytes, expected.bytes) << "pass " << pass;
    }
}

TEST(BlurLayer, ZeroPassesChangeNothing) {
    OwnedLayer layer;
    TestRandom(3).fill(layer, 256);
    const Bytes before = layer.bytes;
    blurLayer(layer.at(), 0);
    EXPECT_EQ(layer.bytes, before);
}

TEST(BlurLayer, ASingleByteSpreadsRightAndDown) {
    OwnedLayer layer;
    const uint32_t p = 100 * 320 + 160;
    layer.bytes[p] = 4;
    blurLayer(layer.at(1234), 1); // the start offset plays no part
    for (uint32_t offset = 0; offset < LAYER_BYTES; ++offset) {
        // A byte becomes the average of itself and its left, upper and upper-left neighbours, so
        // the 4 gives 4 / 4 = 1 in four places. The sums must use the old bytes: if p + 1 read the
        // new 1 at p, it would come out as 0.
        const bool lit = offset == p || offset == p + 1 || offset == p + 320 || offset == p + 321;
        ASSERT_EQ(layer.bytes[offset], lit ? 1 : 0) << "offset " << offset;
    }
}

TEST(BlurLayer, MatchesTheLiteralPassesIncludingTheWrap) {
    TestRandom random(5);
    for (int passes : {1, 2, 4}) {
        OwnedLayer layer;
        // Random bytes at both ends of the block make a wrong neighbour visible where offset 0
        // looks back past the start.
        random.fill(layer, 256);
        OwnedLayer expected = layer;
        reference::blurLayer(expected.bytes.data(), passes);
        blurLayer(layer.at(), static_cast<uint16_t>(passes));
        ASSERT_EQ(layer.bytes, expected.bytes) << passes << " passes";
    }
}

TEST(BlurLayer, AFlatBlockStaysFlatEvenAt255) {
    // Four bytes of 255 sum to 1,020: a sum kept in 8 bits would darken them.
    for (uint8_t level : {16, 255}) {
        OwnedLayer layer;
        std::fill(layer.bytes.begin(), layer.bytes.end(), level);
        blurLayer(layer.at(), 2);
        // Offset 0 keeps its level only because its missing neighbours wrap to the end of the
        // block; counted as 0, they would darken it.
        ASSERT_EQ(layer.bytes, Bytes(LAYER_BYTES, level)) << "level " << int(level);
    }
}

TEST(BlurLayer, NeverExceedsTheLargestByteBefore) {
    for (uint32_t modulo : {16u, 100u}) {
        OwnedLayer layer;
        TestRandom(9).fill(layer, modulo);
        const uint8_t largest = *std::max_element(layer.bytes.begin(), layer.bytes.end());
        // Makes sure the fill really reached its top value, 15 or 99, so that the bound checked
        // below is tight.
        ASSERT_EQ(largest, modulo - 1);
        for (int pass = 1; pass <= 3; ++pass) {
            blurLayer(layer.at(), 1);
            EXPECT_LE(*std::max_element(layer.bytes.begin(), layer.bytes.end()), largest)
                << "bytes below " << modulo << ", pass " << pass;
        }
    }
}

namespace {

// Gives a wobble test a full-range random source, a zeroed target and a generator at its start
// state. The zeroes show which target bytes the copy left alone.
class WobbleCopyTest : public ::testing::Test {
  protected:
    OwnedLayer source;
    OwnedLayer target;
    void SetUp() override {
        // A later reset replays the copy's draws only if nothing else draws in between, so the
        // fill uses its own TestRandom.
        resetRandom();
        TestRandom(21).fill(source, 256);
    }
    // DrawTarget may point into the target's vector, which goes away with the fixture.
    void TearDown() override { DrawTarget = LayerRef{nullptr, 0}; }
};

} // namespace

TEST_F(WobbleCopyTest, AmplitudeZeroIsAPlainCopyThatStillDrawsTwoHundredValues) {
    DrawTarget = target.at();
    wobbleCopy(source.at(), 0);
    EXPECT_EQ(Bytes(target.bytes.begin(), target.bytes.begin() + 64000),
              Bytes(source.bytes.begin(), source.bytes.begin() + 64000));
    // The 1,536 bytes after row 199 are not part of the copy.
    EXPECT_EQ(Bytes(target.bytes.begin() + 64000, target.bytes.end()), Bytes(1536, 0));

    // Finds the value that follows 200 draws, one for each row. The copy must leave the generator
    // at that point even when no row moves; skipping the draws would change the sequence for
    // whatever draws next.
    resetRandom();
    for (int i = 0; i < 200; ++i) {
        random16();
    }
    const uint16_t next = random16();
    resetRandom();
    wobbleCopy(source.at(), 0);
    EXPECT_EQ(random16(), next);
}

TEST_F(WobbleCopyTest, EachRowMovesByTheDrawnShiftAndWraps) {
    // Source and target starts near the end, so rows cross offset 65,535.
    const uint16_t sourceStart = 65000;
    const uint16_t targetStart = 64536;
    DrawTarget = target.at(targetStart);
    wobbleCopy(source.at(sourceStart), 20);

    resetRandom();
    int lowest = 0;
    int highest = 0;
    for (uint32_t y = 0; y < 200; ++y) {
        const int32_t r = random16();
        // The product fits 32 bits and the division truncates toward zero: r = 49,151 gives 20 x
        // 16,384 / 65,536 = 5.
        const int32_t shift = 20 * (r - 32767) / 65536;
        lowest = std::min(lowest, shift);
        highest = std::max(highest, shift);
        for (uint32_t x = 0; x < 320; ++x) {
            // A positive shift reads further right in the source, so the picture moves left. The
            // sums run past 65,535 and count on the layer's index to wrap them.
            ASSERT_EQ(target[targetStart + y * 320 + x],
                      source[static_cast<uint32_t>(sourceStart + y * 320 + x + shift)])
                << "row " << y << " pixel " << x;
        }
    }
    // r = 0 gives -655,340 / 65,536, truncated to -9, while r = 65,535 gives exactly 10, so the
    // range is lopsided by one.
    EXPECT_GE(lowest, -9);
    EXPECT_LE(highest, 10);
    // Without rows moved both ways, the comparison above would prove little about the sign.
    EXPECT_LT(lowest, 0);
    EXPECT_GT(highest, 0);
}

namespace {

// The generator's state from which its next value is r: s1 from 0, and s2
// solved for (its step is a rotation and two additions, all undoable).
RandomState stateDrawingNext(uint16_t r) {
    auto rotl = [](uint16_t v, int n) { return static_cast<uint16_t>((v << n) | (v >> (16 - n))); };
    const uint16_t s1 = rotl(0xF1AD, 2);
    // The drawn value is s1 + s2 modulo 65,536. With s1 = C6B7h, a wanted r of 0 needs s2 = 3949h.
    const uint16_t s2 = static_cast<uint16_t>(r - s1);
    // Works backwards through the step: take off s1, rotate left by one to undo the right
    // rotation, then take off the constant that was added first. For r = 0 the old s2 is B3F2h.
    return RandomState{0, static_cast<uint16_t>(rotl(static_cast<uint16_t>(s2 - s1), 1) - 0x3132)};
}

// How far row 0 of target was moved from row 0 of source, -20 to 20.
int rowZeroShift(OwnedLayer& source, OwnedLayer& target) {
    // The range is wider than the -9 to 10 that amplitude 20 can give, so a shift that is somewhat
    // too large is still reported as a number.
    for (int shift = -20; shift <= 20; ++shift) {
        bool same = true;
        for (int x = 0; x < 320 && same; ++x) {
            same = target[uint32_t(x)] == source[uint32_t(x + shift) & 0xFFFF];
        }
        if (same) {
            return shift;
        }
    }
    // Lies outside the shifts tried, so a row that matches nowhere fails the caller's comparison.
    return 99;
}

} // namespace

TEST_F(WobbleCopyTest, ShiftsAreCentredOnTheMiddleOfTheGeneratorsRange) {
    // A row moves by amplitude x (r - 32767) / 65536, truncated toward zero.
    const struct {
        // The values sit on both sides of a step: 20 x 16,383 = 327,660 falls just short of 5 x
        // 65,536, so 49,150 moves a row by 4 and 49,151 by 5.
        uint16_t r;
        uint16_t amplitude;
        int shift;
    } cases[] = {
        {32767, 20, 0}, {32768, 20, 0},  {49150, 20, 4}, {49151, 20, 5}, {65535, 20, 10},
        {0, 20, -9},    {16383, 20, -5}, {45874, 5, 0},  {45875, 5, 1},  {49151, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        const RandomState drawingR = stateDrawingNext(c.r);
        randomState = drawingR;
        ASSERT_EQ(random16(), c.r);
        // The check above used up the draw. Putting the state back makes r the copy's first value,
        // which is the one row 0 gets.
        randomState = drawingR;
        DrawTarget = target.at();
        wobbleCopy(source.at(), c.amplitude);
        EXPECT_EQ(rowZeroShift(source, target), c.shift) << "amplitude " << c.amplitude;
    }
}
