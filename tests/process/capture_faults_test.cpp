// SPDX-License-Identifier: GPL-2.0-or-later
// The capture as a user meets the outside world's faults: a folder it may
// not write, a disk that fills up while it writes, the stop signals. The
// real program each time; it ends with its own code, says why in one line,
// and leaves no file under its own name nor a temporary behind.
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "tests/support/capture_in_progress.h"
#include "tests/support/child_process.h"
#include "tests/support/show_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace host;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A folder of a tiny tmpfs, where the system allows mounting one.
class TinyDisk {
  public:
    TinyDisk(const fs::path& at, std::size_t bytes) : at_(at) {
        fs::create_directories(at);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = geteuid() == 0 && mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~TinyDisk() {
        if (mounted_) {
            umount(at_.c_str());
        }
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;
    bool mounted() const { return mounted_; }

  private:
    fs::path at_;
    bool mounted_ = false;
};

} // namespace

TEST(CaptureFaults, AFolderItMayNotWriteIsOneLineAndExit73) {
    ShowFolder folder;
    const fs::path out = folder.path() / "locked";
    fs::create_directories(out);
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    // Root writes anywhere, so the run is made as nobody.
    folder.openToEveryone();
    auto show = folder.start({"--capture", out.string()}, becomeNobody);
    ASSERT_EQ(show->wait(60s), std::optional<int>(app::EXIT_OUTPUT_FAILED)) << show->output();
    EXPECT_EQ(show->output(),
              "show: cannot create " + (out / "frames.raw").string() + ": Permission denied\n");
    EXPECT_TRUE(namesIn(out).empty());
}

TEST(CaptureFaults, ADiskFillingUpMidCaptureIsOneLineExit73AndLeavesNothing) {
    ShowFolder folder;
    // The frames alone are 216 MB: either limit is met a few seconds in.
    constexpr std::size_t ROOM = 4 << 20;
    const fs::path limited = folder.path() / "limited";
    fs::create_directories(limited);
    {
        SCOPED_TRACE("a file size limit");
        auto show = folder.start({"--capture", limited.string()}, [] {
            const rlimit limit{ROOM, ROOM};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        ASSERT_EQ(show->wait(120s), std::optional<int>(app::EXIT_OUTPUT_FAILED)) << show->output();
        EXPECT_EQ(show->output(),
                  "show: cannot write " + (limited / "frames.raw").string() + ": File too large\n");
        EXPECT_TRUE(namesIn(limited).empty());
    }
    const TinyDisk disk(folder.path() / "tiny", ROOM);
    if (!disk.mounted()) {
        std::cout << "[ NOTE     ] no tmpfs could be mounted here: the full disk is left out\n";
        return;
    }
    SCOPED_TRACE("a full disk");
    const fs::path tiny = folder.path() / "tiny";
    auto show = folder.start({"--capture", tiny.string()});
    ASSERT_EQ(show->wait(120s), std::optional<int>(app::EXIT_OUTPUT_FAILED)) << show->output();
    const std::string out = show->output();
    EXPECT_TRUE(oneLine(out)) << out;
    EXPECT_EQ(out.rfind("show: cannot write " + tiny.string() + "/", 0), 0u) << out;
    EXPECT_NE(out.find(": No space left on device\n"), std::string::npos) << out;
    EXPECT_TRUE(namesIn(tiny).empty());
}

TEST(CaptureFaults, StopSignalsMidCaptureEndItLeavingNothing) {
    // SIGHUP: the terminal closed or the ssh session dropped; SIGQUIT: Ctrl+\ typed.
    const std::map<int, std::string> names = {
        {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGQUIT, "SIGQUIT"}, {SIGTERM, "SIGTERM"}};
    for (const auto& [signal, name] : names) {
        SCOPED_TRACE(signal);
        ShowFolder folder;
        const fs::path out = folder.path() / "out";
        fs::create_directories(out);
        // With PNGs the run takes seconds, so it is surely caught mid-run:
        // once the frames' temporary holds a few frames.
        auto show = folder.start({"--capture", out.string(), "--png"});
        ASSERT_TRUE(waitForFramesInProgress(*show, out, 8)) << show->output();
        kill(show->pid(), signal);
        ASSERT_EQ(show->wait(60s), std::optional<int>(128 + signal)) << show->output();
        EXPECT_EQ(show->output(), "show: stopped by " + name + "; unfinished files were removed\n");
        EXPECT_TRUE(namesIn(out).empty());
    }
}
