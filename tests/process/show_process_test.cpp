// SPDX-License-Identifier: GPL-2.0-or-later
// The real executable, as a user runs it.
#include "tests/support/run_show.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

TEST(ShowProcess, FolderWithoutFontSaysSoAndExitsTwo) {
    // The show's own line on standard output, then the host's hint on
    // standard error naming the folder it looked in ('#' drops runShow's 2>&1).
    TempDir dir;
    const ShowRun r = runShow("--data . 2>stderr.txt #");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "Font file not found\n");
    std::ifstream in(dir.path() / "stderr.txt");
    std::string hint;
    std::getline(in, hint);
    EXPECT_EQ(hint, "show: no 8x8.fnt in " + std::filesystem::canonical(dir.path()).string() +
                        " (--data DIR names the folder that holds it)");
}

TEST(ShowProcess, TooLittleDosMemoryWithAFontExitsOne) {
    TempDir dir;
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

TEST(ShowProcess, BadKeyScriptIsOneLineNamingTheItem) {
    const ShowRun r = runShow("--capture /tmp --keys 10:39,oops");
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find("\"oops\""), std::string::npos) << r.output;
}
