// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz/font_check.h"
#include "tests/support/font_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_pc.h"
#include "text/vector_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Checks that loading a font file unpacks its strokes and indexes its glyphs, and that a file
// which cannot be used leaves the font empty with no heap block or open file behind. The fixture
// writes bytes into a temporary directory, loads them by the same bare name, and asks the test
// machine about its heap and files afterwards. Tests that depend on the size of the heap build a
// machine of their own. The last two tests hand whole sets of files, every cut of a real font and
// the fuzzer's inputs, to the check shared with the fuzzer.
class VectorFontTest : public ::testing::Test {
  protected:
    TempDir dir;
    TestPc pc;
    VectorFont f;

    int16_t load(const std::vector<uint8_t>& bytes) {
        dir.write("font.fnt", bytes);
        return loadFont(f, "font.fnt");
    }
};

} // namespace

TEST_F(VectorFontTest, UnpacksStrokesAndIndexesGlyphsByCode) {
    ASSERT_EQ(load(fontFile(9, {{'x', 5, {{0x21, 0x0F, 0xF0}}}})), 0);
    // The file has 7 header bytes, 3 for the glyph's head and 3 for its stroke. The data block is
    // sized at twice the file, enough for every packed byte to become two.
    EXPECT_EQ(f.dataSize, 2 * (7 + 3 + 3));
    EXPECT_EQ(fontLineHeight(f), 9);
    EXPECT_EQ(f.data[6], 0x5A); // reserved byte copied
    const uint8_t* g = fontGlyph(f, 'x');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g - f.data, 7);
    const std::vector<uint8_t> glyph(g, g + 9);
    // Code, advance and stroke count, then three x, y pairs with the low four bits first: 0x21
    // gives 1, 2; 0x0F gives 15, 0; 0xF0 gives 0, 15.
    EXPECT_EQ(glyph, (std::vector<uint8_t>{'x', 5, 1, 1, 2, 15, 0, 0, 15}));
    EXPECT_EQ(fontGlyph(f, 'y'), nullptr);
    EXPECT_EQ(pc.machine.files().openCount(), 0u);
}

TEST_F(VectorFontTest, LaterDuplicateWinsAndEmptyGlyphsGetAnEntry) {
    ASSERT_EQ(load(fontFile(10, {{'a', 4, {{0x11, 0x22, 0x33}}}, {' ', 6, {}}, {'a', 7, {}}})), 0);
    const uint8_t* a = fontGlyph(f, 'a');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[1], 7);
    // The header takes 7 bytes, the first 'a' 3 + 6 = 9 once unpacked, and the space 3. The first
    // 'a' stays in the data; the index just points past it to the later one.
    EXPECT_EQ(a - f.data, 7 + 9 + 3); // after the first 'a' and the space
    const uint8_t* space = fontGlyph(f, ' ');
    // A glyph without strokes still has an advance, so it must be told apart from a missing one,
    // whose entry is null.
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space[1], 6);
    EXPECT_EQ(space[2], 0);
}

TEST_F(VectorFontTest, NoGlyphsStillLoadsBothBlocks) {
    ASSERT_EQ(load(fontHeader(0, 8)), 0);
    EXPECT_NE(f.data, nullptr);
    EXPECT_NE(f.glyphIndex, nullptr);
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(fontGlyph(f, static_cast<uint8_t>(c)), nullptr);
    }
    // One block for the unpacked data and one for the glyph index.
    EXPECT_EQ(pc.machine.heap().blocksInUse(), 2u);
}

TEST_F(VectorFontTest, MissingFileIsMinusOneAndNotFound) {
    EXPECT_EQ(loadFont(f, "nothing.fnt"), -1);
    EXPECT_EQ(fontProblem, FontProblem::NotFound);
    EXPECT_EQ(f.data, nullptr);
}

TEST_F(VectorFontTest, FreeReleasesOnceThenRefuses) {
    ASSERT_EQ(load(smallFont()), 0);
    EXPECT_EQ(freeFont(f), 0);
    EXPECT_EQ(pc.machine.heap().blocksInUse(), 0u);
    // The blocks are already gone, so a second call reports -1 instead of releasing them again.
    EXPECT_EQ(freeFont(f), -1);
}

// The check wants dataSize + 1,024 strictly below the largest free block.
TEST(VectorFontMemoryCheck, PassesOnlyBelowTheLargestFreeBlock) {
    struct Case {
        std::size_t heapBytes;
        std::size_t fileBytes;
        bool loads;
    };
    // A file of 100 bytes needs 200 + 1,024 = 1,224, so a heap of 1,225 passes and one of 1,224
    // does not. Likewise 15,487 bytes need 31,998 of 32,000, while 15,488 need exactly 32,000 and
    // are refused.
    const Case cases[] = {
        {1225, 100, true}, {1224, 100, false}, {32000, 15487, true}, {32000, 15488, false}};
    for (const Case& c : cases) {
        TempDir dir;
        platform::MachineConfig config;
        config.heapBytes = c.heapBytes;
        TestPc pc(config);
        std::vector<uint8_t> bytes = fontHeader(0, 8);
        bytes.resize(c.fileBytes, 0xEE); // trailing bytes count, are never read
        dir.write("f.fnt", bytes);
        VectorFont f;
        EXPECT_EQ(loadFont(f, "f.fnt"), c.loads ? 0 : -1) << c.heapBytes << " " << c.fileBytes;
        // The size is set before the memory check, so it holds the wanted size even when the load
        // is refused.
        EXPECT_EQ(f.dataSize, 2 * c.fileBytes);
        EXPECT_EQ(f.data != nullptr, c.loads);
        EXPECT_EQ(pc.machine.heap().blocksInUse(), c.loads ? 2u : 0u);
    }
}

// Damaged files fail cleanly: the font stays empty, nothing stays allocated
// or open, and nothing is read past the end of the file.
TEST_F(VectorFontTest, DamagedFilesLeaveTheFontEmpty) {
    std::vector<uint8_t> tooLong = fontHeader(0, 8);
    // One byte more than the longest file that loads.
    tooLong.resize(32256, 0);
    std::vector<uint8_t> promisesMore = smallFont();
    promisesMore[4] = 5; // five glyphs, three in the file
    std::vector<uint8_t> cutInStroke = smallFont();
    // Takes two of the three bytes of the last stroke.
    cutInStroke.resize(cutInStroke.size() - 2);
    // The magic number is stored low byte first, so the short header has a valid magic and version
    // and fails for its length alone.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases{
        {"wrong magic", fontHeader(0, 8, 0x4B4E)},
        {"wrong version", fontHeader(0, 8, 0x4B4D, 2)},
        {"short header", {0x4D, 0x4B, 1}},
        {"longer than 32,255 bytes", tooLong},
        {"glyph count larger than the file", promisesMore},
        {"cut inside a stroke", cutInStroke},
    };
    for (const auto& [what, bytes] : cases) {
        // A new font for each case, so the null pointers checked below cannot be affected by the
        // case before.
        VectorFont damaged;
        dir.write("bad.fnt", bytes);
        EXPECT_EQ(loadFont(damaged, "bad.fnt"), -1) << what;
        EXPECT_EQ(fontProblem, FontProblem::Damaged) << what;
        EXPECT_EQ(damaged.data, nullptr) << what;
        EXPECT_EQ(damaged.glyphIndex, nullptr) << what;
        EXPECT_EQ(pc.machine.heap().blocksInUse(), 0u) << what;
        EXPECT_EQ(pc.machine.files().openCount(), 0u) << what;
    }
}

TEST_F(VectorFontTest, ExactlyTheLongestFileStillLoads) {
    std::vector<uint8_t> bytes = fontHeader(0, 8);
    bytes.resize(FONT_MAX_FILE_BYTES, 0);
    platform::MachineConfig config;
    // The longest file needs 64,510 + 1,024 = 65,534 bytes to pass the memory check, so this test
    // brings a larger heap.
    config.heapBytes = 70000;
    TestPc big(config);
    dir.write("big.fnt", bytes);
    VectorFont loaded;
    EXPECT_EQ(loadFont(loaded, "big.fnt"), 0);
    EXPECT_EQ(loaded.dataSize, 64510);
}

namespace {

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// Every cut of the show's font short of its last stroke is refused; every
// glyph record ends inside the file, so the first length that loads is the
// whole file.
TEST(VectorFontCut, TheShowsFontCutAtEveryLengthIsRefusedCleanly) {
    const std::vector<uint8_t> whole = fileBytes(std::string(SOURCE_DIR) + "/data/8x8.fnt");
    // A file that cannot be opened reads as no bytes at all, and the loop below would then have
    // nothing to cut; this stops the test first.
    ASSERT_GT(whole.size(), std::size_t{FONT_HEADER_BYTES});
    TestPc pc;
    // Both ends are included: the empty file must be refused and the whole file must load.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        bool loaded = false;
        // Any broken promise comes back as text, which the test prints with the length; whether
        // the font loaded comes back through the last argument.
        EXPECT_EQ(fontLoadBrokenPromise(pc.machine, cut, loaded), "") << length << " bytes";
        EXPECT_EQ(loaded, length == whole.size()) << length << " bytes";
        if (!loaded) {
            EXPECT_EQ(fontProblem, FontProblem::Damaged) << length << " bytes";
        }
    }
}

// What the fuzzer starts from and whatever it ever found (tests/fixtures/fuzz/)
// loads or is refused as the fuzzer demands, here in the normal build and
// under the sanitizers.
TEST(VectorFontFuzzFindings, SeedsAndFindingsLoadOrAreRefusedCleanly) {
    std::size_t files = 0;
    for (const char* folder : {"/fuzz/corpus/font", "/tests/fixtures/fuzz"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(SOURCE_DIR) + folder)) {
            // Notes kept beside the samples are not font files.
            if (entry.path().extension() == ".md") {
                continue;
            }
            // A new machine for each file, so nothing one file leaves behind can affect the next.
            TestPc pc;
            bool loaded = false;
            EXPECT_EQ(fontLoadBrokenPromise(pc.machine, fileBytes(entry.path()), loaded), "")
                << entry.path();
            ++files;
        }
    }
    // Without this the test would pass on two empty folders.
    EXPECT_GT(files, 0u);
}
