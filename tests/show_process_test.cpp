// The real executable, as a user runs it.
#include "tests/support/run_show.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

// Runs the executable through runShow, which takes its arguments as one string, and checks the
// exit status and output: 2 without a font, 1 with too little memory, 64 for a bad option.
TEST(ShowProcess, FolderWithoutFontSaysSoAndExitsTwo) {
    TempDir dir;
    const ShowRun r = runShow("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "Font file not found\n");
}

TEST(ShowProcess, TooLittleDosMemoryWithAFontExitsOne) {
    TempDir dir;
    // The font has to be there first, or the run ends with status 2.
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/tests/fixtures/small.fnt",
                               dir.path() / "8x8.fnt");
    const ShowRun r = runShow("--dos-memory 128");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Bad luck! Not enough memory.\n");
}

TEST(ShowProcess, BadOptionIsAOneLineUsageError) {
    const ShowRun r = runShow("--bogus");
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.output.find("unknown option \"--bogus\""), std::string::npos);
}
