// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/screenshot.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace host;

namespace {

// Takes screenshots into temporary folders and checks the names chosen, the error text, the memory
// and threads used over a long run, and what a killed writer leaves behind. A shot gives two PNG
// files, the frame and the picture as shown, whose name adds its size and, for the Crt look,
// "-crt". Most checks call writeScreenshot directly; the long run goes through Screenshots, whose
// files appear some time after take, so it has to wait for them.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(Screenshot, NamesAreNewEveryTimeAndNothingIsOverwritten) {
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "made" / "for it";
    std::vector<uint8_t> memory(64000, 1);
    std::array<uint8_t, 768> dac{};
    dac[3] = 63;
    live::ScreenshotFiles first, second, third;
    std::string error;
    ASSERT_TRUE(live::writeScreenshot(folder, "20261224-120000", memory.data(), dac, 640, 480,
                                      live::Look::Sharp, first, error))
        << error;
    EXPECT_EQ(first.frame.filename(), "show-20261224-120000.png");
    EXPECT_EQ(first.shown.filename(), "show-20261224-120000-640x480.png");
    // Someone else's file with the next name stays as it is.
    std::ofstream(folder / "show-20261224-120000-2-960x720-crt.png") << "keep";
    ASSERT_TRUE(live::writeScreenshot(folder, "20261224-120000", memory.data(), dac, 960, 720,
                                      live::Look::Crt, second, error))
        << error;
    // Number 2 is free for the frame but taken for the shown picture, so both files move on to 3:
    // a pair shares one number.
    EXPECT_EQ(second.frame.filename(), "show-20261224-120000-3.png");
    EXPECT_EQ(second.shown.filename(), "show-20261224-120000-3-960x720-crt.png");
    EXPECT_EQ(contents(folder / "show-20261224-120000-2-960x720-crt.png"), "keep");
    EXPECT_FALSE(std::filesystem::exists(folder / "show-20261224-120000-2.png"));
    ASSERT_TRUE(live::writeScreenshot(folder, "20261224-120000", memory.data(), dac, 640, 480,
                                      live::Look::Sharp, third, error))
        << error;
    // At 640x480 and Sharp, neither name with 2 is in use, so this shot gets the number the second
    // one had to skip.
    EXPECT_EQ(third.frame.filename(), "show-20261224-120000-2.png");
    for (const auto& files : {first, second, third}) {
        // A PNG file begins with the byte 0x89 and then these three letters.
        EXPECT_EQ(contents(files.frame).substr(1, 3), "PNG");
        EXPECT_EQ(contents(files.shown).substr(1, 3), "PNG");
    }
}

TEST(Screenshot, AFolderThatCannotBeMadeIsSaidInOneLine) {
    TempDir dir;
    // An ordinary file stands where a parent folder is needed, so making the folder fails whatever
    // the user's rights.
    std::ofstream(dir.path() / "a file") << "x";
    std::vector<uint8_t> memory(64000, 0);
    live::ScreenshotFiles files;
    std::string error;
    EXPECT_FALSE(live::writeScreenshot(dir.path() / "a file" / "pictures", "20261224-120000",
                                       memory.data(), {}, 640, 480, live::Look::Sharp, files,
                                       error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

namespace {

// A figure of the process's as the system counts it: "VmSize" (its address
// space, in KiB), "Threads".
long processFigure(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Searching back from position 0 matches only at the start of the line. stol then skips
        // the blanks and stops before the unit.
        if (line.rfind(name + ":", 0) == 0) {
            return std::stol(line.substr(name.size() + 1));
        }
    }
    // The caller asserts that the figures are above 0, so a missing line cannot pass as a low one.
    return -1;
}

std::size_t filesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    // The error_code forms keep a folder that cannot be read from throwing; it counts as empty,
    // and the waiting loop looks again.
    for (auto e = std::filesystem::directory_iterator(folder, ignored);
         e != std::filesystem::directory_iterator(); e.increment(ignored)) {
        // A name that begins with a dot adds 0, so a hidden file cannot end the wait early.
        count += e->path().filename().string().front() != '.';
    }
    return count;
}

} // namespace

TEST(Screenshot, AThousandShotsKeepTheMemoryFlat) {
    TempDir dir;
    const char* before = std::getenv("XDG_PICTURES_DIR");
    // Copied because setenv may invalidate the pointer from getenv; afterwards the pointer only
    // tells set from unset.
    const std::string kept = before ? before : "";
    setenv("XDG_PICTURES_DIR", dir.path().c_str(), 1);
    std::vector<uint8_t> memory(64000, 1);
    std::array<uint8_t, 768> dac{};
    long afterFirst = 0;
    long afterAll = 0;
    long threadsFirst = 0;
    long threadsAll = 0;
    testing::internal::CaptureStderr(); // a line a shot
    {
        live::Screenshots shots;
        // A few at a time, each batch written before the next: none is
        // refused for being too many at once.
        constexpr std::size_t SHOTS = 1000;
        constexpr std::size_t BATCH = 4;
        for (std::size_t taken = 0; taken < SHOTS;) {
            for (std::size_t i = 0; i < BATCH; ++i) {
                shots.take(memory.data(), dac, 32, 24, live::Look::Sharp);
            }
            taken += BATCH;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Two files a shot: the first batch is done at 8. The deadline turns a lost file into
            // a failure instead of an endless wait.
            while (filesIn(dir.path()) < 2 * taken && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_EQ(filesIn(dir.path()), 2 * taken);
            // The baseline is read once, after 16 shots, so what the first shots set up for good
            // does not count as growth.
            if (taken == 4 * BATCH) {
                afterFirst = processFigure("VmSize");
                threadsFirst = processFigure("Threads");
            }
        }
        // Read while shots still exists, so threads it keeps are counted.
        afterAll = processFigure("VmSize");
        threadsAll = processFigure("Threads");
    }
    testing::internal::GetCapturedStderr();
    if (before) {
        setenv("XDG_PICTURES_DIR", kept.c_str(), 1);
    } else {
        unsetenv("XDG_PICTURES_DIR");
    }
    ASSERT_GT(afterFirst, 0);
    ASSERT_GT(threadsFirst, 0);
    // A thread kept for every shot would hold its stack, 8 MiB each: 8 GiB
    // over the run. The allowance is for a sanitizer's own bookkeeping of
    // the pictures freed.
    EXPECT_LT(afterAll - afterFirst, 512 * 1024) << afterFirst << " KiB, then " << afterAll;
    EXPECT_LE(threadsAll, threadsFirst) << "threads kept";
}

TEST(Screenshot, AWriterKilledMidWayLeavesNoFileUnderAScreenshotsName) {
    TempDir dir;
    std::vector<uint8_t> memory(64000);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = uint8_t(i * 7919 % 251); // noise, which compresses badly
    }
    std::array<uint8_t, 768> dac{};
    for (std::size_t i = 0; i < dac.size(); ++i) {
        dac[i] = uint8_t(i % 64);
    }
    // A file size limit kills the writer with SIGXFSZ part of the way
    // through the large picture, as a kill would.
    const pid_t child = fork();
    // The limit and the signal setting touch the child alone, and the test process lives on to
    // look at the folder.
    if (child == 0) {
        const rlimit limit{200000, 200000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Were the signal ignored, the write would fail with an error and the child would live on.
        signal(SIGXFSZ, SIG_DFL);
        live::ScreenshotFiles files;
        std::string error;
        live::writeScreenshot(dir.path(), "20261224-120000", memory.data(), dac, 1280, 960,
                              live::Look::Crt, files, error);
        // Reached only if the writer was not killed. It leaves without running the test program's
        // exit handlers a second time.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Without a death by signal the check of the folder would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        // rfind gives 0 only for a name that starts with "show-"; leftovers under other names are
        // allowed.
        EXPECT_NE(e.path().filename().string().rfind("show-", 0), 0u) << e.path();
    }
}
