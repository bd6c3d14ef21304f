// The real executable, as a user runs it.
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int status;
    std::string output;
};

Result run(const std::string& arguments) {
    const std::string command = std::string(SHOW_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe)) {
        output += buffer.data();
    }
    const int raw = pipe ? pclose(pipe) : -1;
    return Result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, output};
}

} // namespace

TEST(ShowProcess, FolderWithoutFontSaysSoAndExitsTwo) {
    TempDir dir;
    const Result r = run("");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, "Font file not found\n");
}

TEST(ShowProcess, TooLittleDosMemoryWithAFontExitsOne) {
    TempDir dir;
    std::filesystem::copy_file(std::string(SOURCE_DIR) + "/tests/fixtures/small.fnt",
                               dir.path() / "8x8.fnt");
    const Result r = run("--dos-memory 128");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "Bad luck! Not enough memory.\n");
}

TEST(ShowProcess, BadOptionIsAOneLineUsageError) {
    const Result r = run("--bogus");
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.output.find("unknown option \"--bogus\""), std::string::npos);
}
