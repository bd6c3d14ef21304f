// SPDX-License-Identifier: GPL-2.0-or-later
// The program started in hostile places: a font that is a FIFO or a sparse
// giant, standard descriptors closed, a small stack, arguments holding line
// ends, standard output on a full device, a stop signal before the first
// tick. The real program each time (a stand-in show where the timing must
// be exact); it ends with its own code and one line, and leaves nothing.
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "host/capture/capture_host.h"
#include "show/show.h"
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
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace host;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The host's line after the show refused the font it was given.
std::string refusedFont(const fs::path& font) {
    return "show: the font read was " + fs::canonical(font).string() +
           " (--data DIR names the folder that holds the show's own)\n";
}

const std::string NOTHING_WRITTEN =
    "show: the show ended before its first frame; nothing was written to out\n";

} // namespace

TEST(StartFaults, AFontThatIsAFifoIsNotFoundAtOnceLiveAndInCapture) {
    for (const bool capture : {true, false}) {
        SCOPED_TRACE(capture ? "capture" : "live");
        ShowFolder scratch(false);
        ASSERT_EQ(mkfifo((scratch.path() / "8x8.fnt").c_str(), 0644), 0);
        fs::create_directories(scratch.path() / "out");
        auto show =
            scratch.start(capture ? std::vector<std::string>{"--data", ".", "--capture", "out"}
                                  : std::vector<std::string>{"--data", ".", "--no-midi-device"});
        // Opened for reading, a FIFO would wait for a writer for ever.
        ASSERT_EQ(show->wait(20s), std::optional<int>(EXIT_NO_FONT)) << show->output();
        // The show's line, the capture's, then where the font was looked for.
        const std::string told = "Font file not found\n" + (capture ? NOTHING_WRITTEN : "");
        EXPECT_EQ(show->output().substr(0, told.size()), told);
        EXPECT_EQ(show->output().find("show: no 8x8.fnt in ", told.size()), told.size())
            << show->output();
        EXPECT_TRUE(fs::is_empty(scratch.path() / "out"));
    }
}

TEST(StartFaults, AStopSignalBeforeTheFirstTickStillStopsTheCaptureWithNothingWritten) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        app::Options options;
        options.captureDir = (dir.path() / "out").string();
        // Without audio nothing runs after the show that would look.
        options.noAudio = true;
        fs::create_directories(options.captureDir);
        // As a signal during a slow start-up would come: before any tick,
        // and the show then fails on its own.
        const int code = capture::runCapture(options, [signal] {
            std::raise(signal);
            return EXIT_NO_FONT;
        });
        EXPECT_EQ(code, 128 + signal);
        EXPECT_TRUE(fs::is_empty(options.captureDir));
    }
}

TEST(StartFaults, AFontOfFourGibibytesAndABitIsDamagedNotWrappedToASmallOne) {
    ShowFolder scratch;
    // The show's font with zeros after it, sparse: 4 GiB + 1,819 bytes, whose
    // length in 32 bits is the font's own.
    const fs::path font = scratch.path() / "8x8.fnt";
    const uintmax_t size = fs::file_size(font);
    fs::resize_file(font, (uintmax_t{1} << 32) + size);
    fs::create_directories(scratch.path() / "out");
    auto show = scratch.start({"--capture", "out", "--no-audio"});
    ASSERT_EQ(show->wait(30s), std::optional<int>(EXIT_NO_FONT)) << show->output();
    EXPECT_EQ(show->output(), "Font file damaged\n" + NOTHING_WRITTEN + refusedFont(font));
    EXPECT_TRUE(fs::is_empty(scratch.path() / "out"));
}

TEST(StartFaults, AnotherProgramsFontInTheCurrentFolderIsNamedLiveAndInCapture) {
    // 8x8.fnt is a common name for DOS bitmap fonts: 2,048 bytes of one.
    for (const bool capture : {true, false}) {
        SCOPED_TRACE(capture ? "capture" : "live");
        ShowFolder scratch(false);
        const fs::path font = scratch.path() / "8x8.fnt";
        std::ofstream(font, std::ios::binary) << std::string(2048, '\x3c');
        fs::create_directories(scratch.path() / "out");
        auto show = scratch.start(capture ? std::vector<std::string>{"--capture", "out"}
                                          : std::vector<std::string>{"--no-midi-device"});
        ASSERT_EQ(show->wait(20s), std::optional<int>(EXIT_NO_FONT)) << show->output();
        EXPECT_EQ(show->output(),
                  "Font file damaged\n" + (capture ? NOTHING_WRITTEN : "") + refusedFont(font));
        EXPECT_TRUE(fs::is_empty(scratch.path() / "out"));
    }
}

TEST(StartFaults, ClosedStandardDescriptorsAreNeverTakenByTheCapturesFiles) {
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    fs::create_directories(out);
    // Standard input and output closed, standard error to the output file.
    auto show = scratch.start({"--capture", "out", "--png", "--keys", "300:01"}, [] {
        close(0);
        close(1);
    });
    ASSERT_TRUE(waitForFramesInProgress(*show, out, 8)) << show->output();
    const fs::path fds = fs::path("/proc") / std::to_string(show->pid()) / "fd";
    for (const char* fd : {"0", "1"}) {
        EXPECT_EQ(fs::read_symlink(fds / fd), "/dev/null") << "descriptor " << fd;
    }
    ASSERT_EQ(show->wait(60s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
    EXPECT_EQ(show->output(), "");
    EXPECT_EQ(fs::file_size(out / "frames.raw") % 64000, 0u);
}

TEST(StartFaults, TheWholeShowCapturesOnAStackOf256KiB) {
    ShowFolder scratch;
    fs::create_directories(scratch.path() / "out");
    auto show = scratch.start({"--capture", "out"}, {}, "ulimit -s 256");
    ASSERT_EQ(show->wait(120s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
    EXPECT_EQ(show->output(), "");
    EXPECT_TRUE(fs::exists(scratch.path() / "out" / "capture.json"));
}

TEST(StartFaults, AnArgumentHoldingALineEndStillGivesOneLine) {
    ShowFolder scratch;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--bogus\nsecond line"},
             {"--capture", "out", "--keys", "1:zz\n2:01"},
             {"--scale", "3\n4"},
             {"--capture", "no\nsuch folder"},
         }) {
        SCOPED_TRACE(args.back());
        auto show = scratch.start(args);
        const std::optional<int> code = show->wait(20s);
        ASSERT_TRUE(code.has_value());
        EXPECT_NE(*code, 0);
        EXPECT_TRUE(oneLine(show->output())) << show->output();
        EXPECT_NE(show->output().find("\\n"), std::string::npos) << show->output();
    }
}

TEST(StartFaults, HelpAndVersionToAFullDeviceFailWithOneLine) {
    ShowFolder scratch;
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        auto show = scratch.start({option}, [] {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, 1);
        });
        ASSERT_EQ(show->wait(20s), std::optional<int>(app::EXIT_OUTPUT_FAILED));
        EXPECT_EQ(show->output(), std::string("show: cannot write the ") +
                                      (option == std::string("--help") ? "help text" : "version") +
                                      " to standard output: No space left on device\n");
    }
}

TEST(StartFaults, AFontThatCannotBeHadSaysWhyInOneLineLiveAndInCapture) {
    struct Case {
        const char* what;
        std::vector<std::string> args; // before the host's own
        std::function<void(const fs::path&)> plant;
        bool asNobody;
        std::string hint; // the host's line after the show's own
    };
    const std::vector<Case> cases = {
        {"a font nobody may read",
         {"--data", "."},
         [](const fs::path& at) {
             fs::copy_file(fs::path(SOURCE_DIR) / "data" / "8x8.fnt", at / "8x8.fnt");
             fs::permissions(at / "8x8.fnt", fs::perms::owner_write);
         },
         true,
         "show: cannot read ./8x8.fnt: Permission denied\n"},
        {"a line end and an escape in --data",
         {"--data", "odd\n\x1b[31m"},
         [](const fs::path&) {},
         false,
         "show: no 8x8.fnt in odd\\n\\x1B[31m (--data DIR names the folder that holds "
         "it)\n"},
    };
    for (const Case& c : cases) {
        for (const bool capture : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (capture ? ", captured" : ", live"));
            ShowFolder scratch(false);
            scratch.openToEveryone();
            c.plant(scratch.path());
            fs::create_directories(scratch.path() / "out");
            fs::permissions(scratch.path() / "out", fs::perms::all);
            std::vector<std::string> args = c.args;
            if (capture) {
                args.insert(args.end(), {"--capture", "out"});
            } else {
                args.push_back("--no-midi-device");
            }
            const bool asNobody = c.asNobody;
            auto show = scratch.start(args, [asNobody] {
                if (asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                    _exit(125);
                }
            });
            ASSERT_EQ(show->wait(20s), std::optional<int>(EXIT_NO_FONT)) << show->output();
            EXPECT_EQ(show->output(),
                      "Font file not found\n" + (capture ? NOTHING_WRITTEN : "") + c.hint);
        }
    }
}

TEST(StartFaults, ACaptureWithEveryThreadRunsOnAStackOf32KiB) {
    // The stack limit sizes the threads' stacks too; the program gives its
    // own a size, and runs on one when the main stack is this small
    // (ThreadStacks.* holds both). At 16 KiB the system's loader itself
    // runs out of stack now and then, before the program's first instruction.
    ShowFolder scratch;
    fs::create_directories(scratch.path() / "out");
    auto show = scratch.start({"--capture", "out", "--png", "--sound", "both", "--keys", "30:01"},
                              {}, "ulimit -s 32");
    ASSERT_EQ(show->wait(120s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
    EXPECT_EQ(show->output(), "");
    for (const char* name : {"capture.json", "audio.wav", "midi.wav", "frame-000030.png"}) {
        EXPECT_TRUE(fs::exists(scratch.path() / "out" / name)) << name;
    }
    for (const auto& e : fs::directory_iterator(scratch.path() / "out")) {
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }
}

TEST(StartFaults, OutsideLibrariesKeepTheirWordsOffOurStreams) {
    // A home folder that is not there and cannot be made: the sound
    // server's client complains of it on the terminal. Live, as nobody.
    ShowFolder dir(false);
    dir.openToEveryone();
    // ... but closed to its writes, so the home folder cannot be made.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const std::string home = (dir.path() / "nonexistent").string();
    const auto show = dir.start({"--data", dir.path().string(), "--sound", "both"}, [&home] {
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"SDL_AUDIODRIVER", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            unsetenv(name);
        }
        becomeNobody();
    });
    ASSERT_EQ(show->wait(30s), std::optional<int>(EXIT_NO_FONT)) << show->output();
    EXPECT_EQ(show->output(), "Font file not found\nshow: no 8x8.fnt in " +
                                  fs::canonical(dir.path()).string() +
                                  " (--data DIR names the folder that holds it)\n");
}
