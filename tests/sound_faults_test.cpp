// SPDX-License-Identifier: GPL-2.0-or-later
// A --soundfont the synthesizer cannot use is a bad command line: one line
// and exit 64, before any work, live or captured; a file the user may not
// read counts too.
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace host;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

struct Outcome {
    std::optional<int> code;
    std::string output;
};

// The real program in folder (open to everyone), as nobody when asked.
Outcome run(const fs::path& folder, std::vector<std::string> args, bool asNobody = false) {
    const fs::path binary = folder / "show";
    if (!fs::exists(binary)) {
        fs::copy_file(SHOW_BINARY, binary);
    }
    args.insert(args.begin(), binary.string());
    // No display: the live host gets as far as it can without one.
    ChildProcess child(args, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                       (folder / "output.txt").string(), [folder, asNobody] {
                           if (chdir(folder.c_str()) != 0) {
                               _exit(126);
                           }
                           if (asNobody && geteuid() == 0 &&
                               (setgid(65534) != 0 || setuid(65534) != 0)) {
                               _exit(125);
                           }
                       });
    Outcome r;
    r.code = child.wait(60s);
    r.output = child.output();
    return r;
}

} // namespace

TEST(SoundFaults, ASoundFontThatCannotBeUsedIsOneLineAndExit64BeforeAnyWork) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    fs::copy_file(fs::path(SOURCE_DIR) / "data" / "8x8.fnt", dir.path() / "8x8.fnt");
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
    };
    for (const auto& c : cases) {
        for (bool capture : {true, false}) {
            SCOPED_TRACE(c.file + (capture ? " captured" : " live"));
            std::vector<std::string> args = {"--sound", "both", "--soundfont=" + c.file};
            if (capture) {
                args.insert(args.end(), {"--capture", "out", "--video", "out/show.mp4"});
            }
            const Outcome r = run(dir.path(), args, c.asNobody);
            EXPECT_EQ(r.code, std::optional<int>(app::EXIT_USAGE)) << r.output;
            EXPECT_EQ(r.output, c.line);
            EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << "nothing written";
        }
    }
}

TEST(SoundFaults, ASoundFontWithoutTheMidiPartHeardIsOneRuleForBothHosts) {
    // The FM chip needs no SoundFont: one given for it would go unused in
    // silence, so both hosts refuse it the same way, before any work.
    TempDir dir;
    fs::copy_file(fs::path(SOURCE_DIR) / "data" / "8x8.fnt", dir.path() / "8x8.fnt");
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
            const Outcome r = run(dir.path(), args);
            EXPECT_EQ(r.code, std::optional<int>(app::EXIT_USAGE)) << r.output;
            EXPECT_EQ(r.output, "show: --soundfont FILE goes with --sound midi or both, which "
                                "play the MIDI part through it (see show --help)\n");
            EXPECT_TRUE(fs::is_empty(dir.path() / "out")) << "nothing written";
        }
    }
}
