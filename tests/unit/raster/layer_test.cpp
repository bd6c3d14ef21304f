// SPDX-License-Identifier: GPL-2.0-or-later
#include "raster/layer.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Exercises drawing layers: 65,536-byte blocks seen through a start offset, with addresses that
// wrap at the end. Most tests fill plain vectors, pass them on as LayerRef views that borrow the
// bytes, and compare the outcome with worked values or a reference loop. The span calls draw
// through the global DrawTarget, so a test aims it at its own block first. The allocation tests
// take their blocks from the test machine's DOS instead.
struct OwnedLayer {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(LAYER_BYTES, 0);
    LayerRef at(uint16_t start = 0) { return LayerRef{bytes.data(), start}; }
};

class LayerTest : public ::testing::Test {
  protected:
    // Has to exist before setGraphicsMode runs, since the mode is set on this machine and the
    // video page points into its memory.
    TestPc pc;
    void SetUp() override { setGraphicsMode(); }
};

} // namespace

TEST_F(LayerTest, RowTableWrapsPastTheBlock) {
    EXPECT_EQ(RowTable[0], 0);
    EXPECT_EQ(RowTable[199], 63680);
    // Row 204 is the last to start inside the block; 205 x 320 = 65,600 keeps only 64 in 16 bits.
    EXPECT_EQ(RowTable[204], 65280);
    EXPECT_EQ(RowTable[205], 64);
    EXPECT_EQ(DrawTarget.layer, VideoPage.layer);
    EXPECT_EQ(VideoPage.layer, pc.machine.vga().memory());
    EXPECT_EQ(pc.machine.vga().mode(), 0x13);
}

TEST_F(LayerTest, ComposePacksHighOverLowWithTheWordCarry) {
    OwnedLayer high, low, out;
    high.bytes[10] = 3;
    low.bytes[10] = 5;
    high.bytes[20] = 31; // 1Fh at an even offset
    // The sources combine as little-endian words, high shifted left by four plus low. 001Fh
    // becomes 01F0h, which puts F0h at offset 20 and 1 at 21.
    composeLayers(out.at(), high.at(), low.at());
    EXPECT_EQ(out.bytes[10], 0x35);
    EXPECT_EQ(out.bytes[20], 0xF0);
    EXPECT_EQ(out.bytes[21], 1); // the high nibble of 1Fh carries into the odd byte
}

TEST_F(LayerTest, ComposeReadsWrappingWordsAndMayWriteOntoTheLowSource) {
    OwnedLayer high, low;
    high.bytes[65535] = 0x02;
    high.bytes[0] = 0x01;
    low.bytes[0] = 0x07;
    low.bytes[1] = 0x09;
    low.bytes[2] = 0x04;
    // High source starts at 65,535: its first word is bytes 65,535 and 0.
    composeLayers(low.at(), high.at(65535), low.at());
    // The high word 0102h shifts to 1020h; adding the low word 0907h gives 1927h, stored low byte
    // first.
    EXPECT_EQ(low.bytes[0], 0x27);
    EXPECT_EQ(low.bytes[1], 0x19);
    EXPECT_EQ(low.bytes[2], 0x04);
}

TEST_F(LayerTest, ComposeMatchesTheWordFormulaEverywhereForAnyStarts) {
    OwnedLayer high, low, out, expect;
    uint32_t seed = 12345;
    for (auto* l : {&high, &low}) {
        for (auto& b : l->bytes) {
            // The low bits of such a sequence repeat after a few steps, so the byte is taken from
            // bits 16 to 23.
            seed = seed * 1103515245 + 12345;
            b = static_cast<uint8_t>(seed >> 16);
        }
    }
    // Odd starts make the words straddle the wrap: word 268 of the low source is bytes 65,535 and
    // 0.
    const uint16_t hs = 1001, ls = 64999, ds = 320;
    // 32,768 words of two bytes write the whole block exactly once.
    for (uint32_t k = 0; k < 32768; ++k) {
        const uint16_t h = static_cast<uint16_t>(high.bytes[(hs + 2 * k) & 0xFFFF] |
                                                 high.bytes[(hs + 2 * k + 1) & 0xFFFF] << 8);
        const uint16_t l = static_cast<uint16_t>(low.bytes[(ls + 2 * k) & 0xFFFF] |
                                                 low.bytes[(ls + 2 * k + 1) & 0xFFFF] << 8);
        // The top nibble of the high word and any carry out of bit 15 are dropped; they do not
        // reach the next word.
        const uint16_t r = static_cast<uint16_t>((h << 4) + l);
        expect.bytes[(ds + 2 * k) & 0xFFFF] = static_cast<uint8_t>(r);
        expect.bytes[(ds + 2 * k + 1) & 0xFFFF] = static_cast<uint8_t>(r >> 8);
    }
    composeLayers(out.at(ds), high.at(hs), low.at(ls));
    EXPECT_EQ(out.bytes, expect.bytes);
}

TEST_F(LayerTest, HorizontalSpanWrapsBackwardsPastOffsetZero) {
    OwnedLayer target;
    DrawTarget = target.at();
    // Seven pixels from x = -3 cover offsets -3 to 3, and the negative ones wrap to 65,533 to
    // 65,535.
    horizontalSpan(-3, 0, 7, 9);
    for (uint32_t o : {65533u, 65534u, 65535u, 0u, 1u, 2u, 3u}) {
        EXPECT_EQ(target.bytes[o], 9) << o;
    }
    EXPECT_EQ(target.bytes[4], 0);
    EXPECT_EQ(target.bytes[65532], 0);
    // A length of 0 must draw nothing, not even a first pixel.
    horizontalSpan(5, 5, 0, 9);
    EXPECT_EQ(target.bytes[5 * 320 + 5], 0);
}

TEST_F(LayerTest, VerticalSpanStartsAboveTheTopAndWraps) {
    OwnedLayer target;
    DrawTarget = target.at();
    // Row -3 of column 10 is offset -950, which wraps to 64,586. The scan below goes upwards, so
    // the three rows above the top come last in the list.
    verticalSpan(10, -3, 7, 16);
    std::vector<uint32_t> written;
    for (uint32_t o = 0; o < LAYER_BYTES; ++o) {
        if (target.bytes[o]) {
            written.push_back(o);
        }
    }
    EXPECT_EQ(written, (std::vector<uint32_t>{10, 330, 650, 970, 64586, 64906, 65226}));
}

TEST_F(LayerTest, SpansAddTheTargetStartOffset) {
    OwnedLayer target;
    DrawTarget = target.at(65530);
    // Eight pixels from 65,530 fill the last six bytes of the block, then offsets 0 and 1.
    horizontalSpan(0, 0, 8, 1);
    EXPECT_EQ(target.bytes[65530], 1);
    EXPECT_EQ(target.bytes[1], 1);
    EXPECT_EQ(target.bytes[2], 0);
}

TEST_F(LayerTest, ClearCopyAndClampCoverTheWholeBlockTailIncluded) {
    OwnedLayer a, b;
    clearLayer(a.at(), 0x0201);
    // The low byte of the fill word goes to even offsets and the high byte to odd ones.
    EXPECT_EQ(a.bytes[64000], 0x01);
    EXPECT_EQ(a.bytes[65535], 0x02);
    a.bytes[65000] = 16;
    a.bytes[65001] = 200;
    a.bytes[3] = 15;
    copyLayer(b.at(), a.at());
    EXPECT_EQ(b.bytes, a.bytes);
    // A byte above 15 would carry into its neighbour's nibble in composeLayers. Values of 15 and
    // less stay as they are.
    clampLayer(b.at(777), 15);
    EXPECT_EQ(b.bytes[65000], 15);
    EXPECT_EQ(b.bytes[65001], 15);
    EXPECT_EQ(b.bytes[3], 15);
    EXPECT_EQ(b.bytes[4], 1);
}

TEST_F(LayerTest, LayerBlocksComeFromDosAndAreIndependent) {
    LayerBlock one = 0, two = 0;
    ASSERT_EQ(allocateLayer(LAYER_PARAGRAPHS, one), 0);
    ASSERT_EQ(allocateLayer(LAYER_PARAGRAPHS, two), 0);
    LayerRef first = layerAddress(one);
    LayerRef second = layerAddress(two);
    EXPECT_EQ(second.layer - first.layer, 65536);
    // The second block follows directly, so a clear that ran past 65,536 bytes would land in its
    // first byte.
    clearLayer(first, 0x0707);
    EXPECT_EQ(second.layer[0], 0);
    freeLayer(one);
    freeLayer(two);
    EXPECT_EQ(pc.machine.dos().blocksInUse(), 0u);
}

TEST(LayerAllocation, FailureLeavesTheBlockUntouched) {
    TestPc pc(platform::MachineConfig{32, true});
    LayerBlock block = 0x1234;
    // A result other than 0 means failure, and the block variable then still holds its old value,
    // so callers must test the result before using it.
    EXPECT_EQ(allocateLayer(LAYER_PARAGRAPHS, block), 8);
    EXPECT_EQ(block, 0x1234);
}

TEST_F(LayerTest, ComposeOntoASourceAtAnotherStartGoesWordByWord) {
    // Each word is read from both sources and then written, in order, so a
    // destination that overlaps a source a little ahead or behind sees the
    // words already written.
    struct Case {
        int destination; // 0: the low block, 1: the high block
        uint16_t destinationStart;
        uint16_t highStart;
        uint16_t lowStart;
    };
    // In the third case the high source starts at 98 and the destination at 100 in the same block.
    // Word k is then written exactly where word k + 1 is read, and results chain onwards.
    // Composing from saved copies of the sources would give other bytes.
    const Case cases[] = {
        {0, 1, 0, 0}, {0, 0, 7, 2}, {1, 100, 98, 5000}, {1, 65535, 0, 3}, {0, 4000, 4000, 4000}};
    for (const Case& c : cases) {
        OwnedLayer high, low;
        uint32_t seed = 99;
        for (auto* l : {&high, &low}) {
            for (auto& b : l->bytes) {
                seed = seed * 1103515245 + 12345;
                b = static_cast<uint8_t>(seed >> 16);
            }
        }
        // expectOut is a reference to one of these two copies, so the loop reads back its own
        // earlier writes, just as the real call does within one block.
        OwnedLayer expectHigh = high, expectLow = low;
        OwnedLayer& expectOut = c.destination == 0 ? expectLow : expectHigh;
        for (uint32_t k = 0; k < 32768; ++k) {
            auto word = [k](OwnedLayer& l, uint16_t start) {
                return static_cast<uint16_t>(l.bytes[(start + 2 * k) & 0xFFFF] |
                                             l.bytes[(start + 2 * k + 1) & 0xFFFF] << 8);
            };
            // Both words are read before either result byte is stored. A destination that shares
            // bytes with its own source word therefore still sees the old ones.
            const uint16_t r = static_cast<uint16_t>((word(expectHigh, c.highStart) << 4) +
                                                     word(expectLow, c.lowStart));
            expectOut.bytes[(c.destinationStart + 2 * k) & 0xFFFF] = static_cast<uint8_t>(r);
            expectOut.bytes[(c.destinationStart + 2 * k + 1) & 0xFFFF] =
                static_cast<uint8_t>(r >> 8);
        }
        OwnedLayer& out = c.destination == 0 ? low : high;
        composeLayers(out.at(c.destinationStart), high.at(c.highStart), low.at(c.lowStart));
        // Both blocks are compared, so a stray write into the one that is only a source is caught
        // as well.
        EXPECT_EQ(high.bytes, expectHigh.bytes) << c.destinationStart;
        EXPECT_EQ(low.bytes, expectLow.bytes) << c.destinationStart;
    }
}
