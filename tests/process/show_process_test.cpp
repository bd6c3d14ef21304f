// SPDX-License-Identifier: GPL-2.0-or-later
// The real executable, as a user runs it.
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

// Runs the executable through runProgram and checks exit status, standard output and standard
// error apart, so a message on the wrong stream fails. The font tests make their TempDir before
// the run, as the program then looks for 8x8.fnt there.
TEST(ShowProcess, FolderWithoutFontSaysSoAndExitsTwo) {
    // The show's own line on standard output, then the host's hint on
    // standard error naming the folder it looked in.
    TempDir dir;
    const ProgramRun r = runProgram({SHOW_BINARY, "--data", "."});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "Font file not found\n");
    // canonical resolves symbolic links, so the names agree even when the temporary folder is
    // reached through one.
    EXPECT_EQ(r.errors, "show: no 8x8.fnt in " + std::filesystem::canonical(dir.path()).string() +
                            " (--data DIR names the folder that holds it)\n");
}

TEST(ShowProcess, TooLittleDosMemoryWithAFontExitsOne) {
    TempDir dir;
    // Without a font the run would end with status 2, as above, and never get to the memory
    // message.
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/tests/fixtures/small.fnt",
                               dir.path() / "8x8.fnt");
    const ProgramRun r = runProgram({SHOW_BINARY, "--dos-memory", "128"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Bad luck! Not enough memory.\n");
    EXPECT_EQ(r.errors, "");
}

TEST(ShowProcess, BadOptionIsAOneLineUsageError) {
    const ProgramRun r = runProgram({SHOW_BINARY, "--bogus"});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.output, "");
    EXPECT_NE(r.errors.find("unknown option \"--bogus\""), std::string::npos) << r.errors;
}

TEST(ShowProcess, BadKeyScriptIsOneLineNamingTheItem) {
    // 10:39 is well formed, so the message has to pick out the second item.
    const ProgramRun r = runProgram({SHOW_BINARY, "--capture", "/tmp", "--keys", "10:39,oops"});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    EXPECT_NE(r.errors.find("\"oops\""), std::string::npos) << r.errors;
}
