// SPDX-License-Identifier: GPL-2.0-or-later
// The measure the OCR check is judged by: the page's text as a reader sees
// it, and the edit distance that the accuracy comes from.
#include "tools/ocr_pages/text_accuracy.h"

#include <gtest/gtest.h>

namespace {

using namespace ocr;

// Pins down the OCR accuracy measure in steps that build on each other: the common form of page
// and reading, plain edit distance, the wildcards, and the accuracy worked out from them. The
// inputs are short literals, so each expected value can be checked by hand.
TEST(TextAccuracy, PagesAndReadingsComeToOneFormOfLines) {
    EXPECT_EQ(pageReference("       Credits:      ^   code and  gfx by   ^~   x  "),
              "Credits:\ncode and gfx by\nx");
    EXPECT_EQ(normalisedReading("  Hey,  coders\n\n \t\nand\tartists!  \n"),
              "Hey, coders\nand artists!");
}

TEST(TextAccuracy, EditDistanceCountsEachInsertDeleteAndSubstitution) {
    struct Case {
        const char* reference;
        const char* reading;
        int distance;
    };
    // "musicians" loses two letters i; "mail" to "man l" puts n for i and inserts a space; a line
    // break read as a space costs 1.
    for (const Case& c :
         {Case{"nice", "nice", 0}, Case{"nice", "mice", 1}, Case{"mail", "man l", 2},
          Case{"and", "ard", 1}, Case{"time", "", 4}, Case{"", "lime", 4},
          Case{"musicians", "muscans", 2}, Case{"a b\nc", "a b c", 1}}) {
        EXPECT_EQ(editDistance(c.reference, c.reading), c.distance)
            << c.reference << " / " << c.reading;
    }
}

TEST(TextAccuracy, SymbolsOfTheFontMatchAnyOneCharacterOrNone) {
    EXPECT_EQ(editDistance("*\x0F Kes", "*@ Kes"), 0);
    EXPECT_EQ(editDistance("*\x0F Kes", "* Kes"), 0);
    // The symbol takes up one @ for free, and the second is an insert.
    EXPECT_EQ(editDistance("*\x0F Kes", "*@@ Kes"), 1);
    // The 4 matches the symbol, so only the a read as b counts.
    EXPECT_EQ(editDistance("\xB5 a", "4 b"), 1);
}

TEST(TextAccuracy, AccuracyIsOneLessTheEditsPerLetterOfTheReference) {
    EXPECT_DOUBLE_EQ(characterAccuracy("nice", "mice"), 0.75);
    EXPECT_DOUBLE_EQ(characterAccuracy("\xB5 ab", "4 ab"), 1.0);
    EXPECT_DOUBLE_EQ(characterAccuracy("\xB5 ab", "4 b"), 2.0 / 3.0); // 3 letters, 1 edit
    EXPECT_DOUBLE_EQ(characterAccuracy("ab", "xxxxxx"), 0.0);         // never below 0
}

} // namespace
