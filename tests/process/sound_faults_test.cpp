// SPDX-License-Identifier: GPL-2.0-or-later
// A --soundfont the synthesizer cannot use is a bad command line: one line
// and exit 64, before any work, live or captured; a file the user may not
// read counts too.
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "tests/support/show_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace host;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(SoundFaults, ASoundFontThatCannotBeUsedIsOneLineAndExit64BeforeAnyWork) {
    // The locked SoundFont is unreadable only to others: the runs that read
    // it are made as nobody.
    ShowFolder dir;
    dir.openToEveryone();
    dir.write("text.sf2", {'h', 'e', 'l', 'l', 'o', '\n'});
    dir.write("locked.sf2", {'R', 'I', 'F', 'F'});
    fs::permissions(dir.path() / "locked.sf2", fs::perms::owner_write);
    fs::create_directories(dir.path() / "out");
    fs::permissions(dir.path() / "out", fs::perms::all);
    const struct {
        std::string file;
        std::string line;
        bool asNobody;
    } cases[] = {
        {"missing.sf2", "show: cannot read the soundfont missing.sf2: No such file or directory\n",
         false},
        {"text.sf2", "show: the synthesizer refused the soundfont text.sf2: not a SoundFont file\n",
         false},
        {"locked.sf2", "show: cannot read the soundfont locked.sf2: Permission denied\n", true},
        // Never waited on, never read for ever.
        {"fifo.sf2", "show: cannot read the soundfont fifo.sf2: it is a FIFO, not a regular file\n",
         false},
        {"/dev/zero",
         "show: cannot read the soundfont /dev/zero: it is a device, not a regular file\n", false},
        {"folder.sf2", "show: cannot read the soundfont folder.sf2: Is a directory\n", false},
        {"huge.sf2",
         "show: cannot read the soundfont huge.sf2: it is larger than 4 GiB, the most a SoundFont "
         "holds\n",
         false},
        // Outside text stays on its one line, live as captured.
        {"odd\n\x1b[31m.sf2",
         "show: cannot read the soundfont odd\\n\\x1B[31m.sf2: No such file or directory\n", false},
    };
    ASSERT_EQ(mkfifo((dir.path() / "fifo.sf2").c_str(), 0644), 0);
    fs::create_directories(dir.path() / "folder.sf2");
    {
        std::ofstream huge(dir.path() / "huge.sf2");
        huge << "RIFF";
    }
    fs::resize_file(dir.path() / "huge.sf2", (uint64_t{5} << 30)); // sparse
    for (const auto& c : cases) {
        for (bool capture : {true, false}) {
            SCOPED_TRACE(c.file + (capture ? " captured" : " live"));
            std::vector<std::string> args = {"--sound", "both", "--soundfont=" + c.file};
            if (capture) {
                args.insert(args.end(), {"--capture", "out", "--video", "out/show.mp4"});
            }
            auto show = dir.start(args, c.asNobody ? becomeNobody : std::function<void()>{});
            EXPECT_EQ(show->wait(60s), std::optional<int>(app::EXIT_USAGE)) << show->output();
            EXPECT_EQ(show->output(), c.line);
            EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << "nothing written";
        }
    }
}

TEST(SoundFaults, ASoundFontWithoutTheMidiPartHeardIsOneRuleForBothHosts) {
    // The FM chip needs no SoundFont: one given for it would go unused in
    // silence, so both hosts refuse it the same way, before any work.
    ShowFolder dir;
    fs::create_directories(dir.path() / "out");
    for (const bool capture : {true, false}) {
        for (const char* sound : {"", "--sound=fm"}) {
            SCOPED_TRACE(std::string(capture ? "captured " : "live ") + sound);
            std::vector<std::string> args = {"--soundfont", "/nonexistent.sf2"};
            if (*sound) {
                args.push_back(sound);
            }
            if (capture) {
                args.insert(args.end(), {"--capture", "out"});
            }
            auto show = dir.start(args);
            EXPECT_EQ(show->wait(60s), std::optional<int>(app::EXIT_USAGE)) << show->output();
            EXPECT_EQ(show->output(), "show: --soundfont FILE goes with --sound midi or both, "
                                      "which play the MIDI part through it (see show --help)\n");
            EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << "nothing written";
        }
    }
}
