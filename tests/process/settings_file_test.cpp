// SPDX-License-Identifier: GPL-2.0-or-later
// show.conf: where it is looked for, what it sets under the command line,
// what a run leaves unused, and hostile files (unreadable, a FIFO, a folder,
// huge, binary, a link to a device), each one line naming the file, exit 64.
#include "host/app/exit_codes.h"
#include "host/app/settings_file.h"
#include "tests/support/child_process.h"
#include "tests/support/show_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace host;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Runs the real program against a show.conf placed in a temporary folder and checks the exit code
// and the text it prints. A test that starts it first makes a TempDir, then asks settingsFile for
// the path, which also creates the folders above it, puts something there and calls show. The
// program finds it because show points XDG_CONFIG_HOME at the same config folder. configLine then
// picks single settings out of the --print-config text. The path rule alone is tested in-process,
// through app::settingsPath.
struct ShowRun {
    std::optional<int> code;
    std::string output;
};

// The real program with XDG_CONFIG_HOME at dir/config; as nobody when asked,
// from a copy in a folder open to it (the build folder may be closed to
// other users).
ShowRun show(const TempDir& dir, const std::vector<std::string>& args, bool asNobody = false) {
    // Must stay the folder that settingsFile builds in. It is declared out here because the
    // callback below holds it by reference.
    const std::string config = (dir.path() / "config").string();
    if (asNobody) {
        ShowFolder folder(false);
        folder.openToEveryone();
        const auto child = folder.start(args, [&config] {
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            becomeNobody();
        });
        // Braces evaluate their items left to right, so the wait is over before the output is
        // read. A call in parentheses would not promise that order.
        return ShowRun{child->wait(30s), child->output()};
    }
    std::vector<std::string> argv{SHOW_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child(
        argv,
        {{"XDG_CONFIG_HOME", config}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
        (dir.path() / "output.txt").string());
    return ShowRun{child.wait(30s), child.output()};
}

fs::path settingsFile(const TempDir& dir) {
    // Makes the whole chain of folders but not show.conf itself, so a caller can put a file, a
    // FIFO, a folder or a link at that path.
    fs::create_directories(dir.path() / "config" / "folded-realm");
    return dir.path() / "config" / "folded-realm" / "show.conf";
}

// The unnamed stream closes at the end of the statement, so the text is on disk before the program
// starts.
void write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The --print-config line of a key, from its value on.
std::string configLine(const std::string& output, const std::string& key) {
    // The leading newline ties the key to the start of a line, so a longer key ending in the same
    // word is not taken. The result begins at the key: with newlines at 10 and 30 it is the 19
    // characters from 11. A missing key gives an empty string, which fails the searches made in
    // it.
    const std::size_t at = output.find("\n" + key + " = ");
    return at == std::string::npos ? "" : output.substr(at + 1, output.find('\n', at + 1) - at - 1);
}

} // namespace

TEST(SettingsFile, LivesInTheXdgConfigHomeElseInHomesConfig) {
    EXPECT_EQ(app::settingsPath("/c", "/h"), "/c/folded-realm/show.conf");
    EXPECT_EQ(app::settingsPath(nullptr, "/h"), "/h/.config/folded-realm/show.conf");
    // A relative XDG_CONFIG_HOME is ignored, as the desktop's rules say.
    EXPECT_EQ(app::settingsPath("rel", "/h"), "/h/.config/folded-realm/show.conf");
    // An empty value counts as unset.
    EXPECT_EQ(app::settingsPath("", "/h"), "/h/.config/folded-realm/show.conf");
    EXPECT_EQ(app::settingsPath(nullptr, nullptr), "");
}

TEST(SettingsFile, KeepsWhatTheCommandLineSetsAndTheCommandLineWins) {
    TempDir dir;
    const fs::path file = settingsFile(dir);
    write(file, "# my settings\n\nscale = 3\ncrt=true\n  sound = both  \nsoundfont = gm.sf2\n"
                "midi-port = FLUID Synth #2\nvolume-fm = -6dB\nvolume-midi = 50%\n");
    const std::string place = file.string() + " line ";
    ShowRun r = show(dir, {"--print-config"});
    ASSERT_EQ(r.code, std::optional<int>(0)) << r.output;
    // rfind from position 0 can match only at the start, so this is a starts-with check.
    EXPECT_EQ(r.output.rfind("# settings file: " + file.string() + "\n", 0), 0u) << r.output;
    EXPECT_EQ(configLine(r.output, "scale"),
              "scale = 3                           # " + place + "3");
    EXPECT_NE(configLine(r.output, "crt").find("= true"), std::string::npos) << r.output;
    EXPECT_NE(configLine(r.output, "sound").find("= both"), std::string::npos) << r.output;
    EXPECT_NE(configLine(r.output, "midi-port").find("= FLUID Synth #2"), std::string::npos);
    EXPECT_NE(configLine(r.output, "fullscreen").find("# default"), std::string::npos);
    EXPECT_NE(configLine(r.output, "volume-fm").find("= -6.0dB"), std::string::npos) << r.output;
    // 50% is 20 * log10(0.5), about -6.02 dB, so it prints the same as the -6dB given for
    // volume-fm.
    EXPECT_NE(configLine(r.output, "volume-midi").find("= -6.0dB"), std::string::npos);

    r = show(dir, {"--print-config", "--scale", "2", "--sound=midi"});
    EXPECT_NE(configLine(r.output, "scale").find("= 2"), std::string::npos) << r.output;
    EXPECT_NE(configLine(r.output, "scale").find("# the command line"), std::string::npos);
    EXPECT_NE(configLine(r.output, "sound").find("= midi"), std::string::npos) << r.output;

    // What a capture, or the FM chip alone, does not use is left unused, not refused.
    r = show(dir, {"--print-config", "--capture", ".", "--sound", "fm"});
    ASSERT_EQ(r.code, std::optional<int>(0)) << r.output;
    // The line still shows the file's value and where it was set, with the reason it goes unused
    // added.
    EXPECT_NE(configLine(r.output, "scale").find(place + "3, unused: --capture"), std::string::npos)
        << r.output;
    EXPECT_NE(configLine(r.output, "soundfont").find("unused: --sound fm"), std::string::npos)
        << r.output;
    EXPECT_NE(configLine(r.output, "volume-midi").find("unused: --sound fm"), std::string::npos)
        << r.output;
    r = show(dir, {"--print-config", "--no-audio"});
    EXPECT_EQ(r.code, std::optional<int>(0)) << r.output;
    EXPECT_NE(configLine(r.output, "sound").find("unused: --no-audio"), std::string::npos);
}

TEST(SettingsFile, ABadLineIsOneLineNamingTheFileAndTheLineAndExit64) {
    // says is only the start of the message after the file's name, so the binary case can stop
    // partway. Its first literal is split because the E of ELF would otherwise be read as another
    // hex digit of \x7f.
    const struct {
        std::string text;
        std::string says;
    } cases[] = {
        {"scle = 3\n", "line 1: unknown key \"scle\""},
        {"\nscale = 99\n", "line 2: --scale wants a whole number from 1 to 16, not \"99\""},
        {"crt = maybe\n", "line 1: crt wants true or false, not \"maybe\""},
        {"scale = 2\nscale = 3\n", "line 2: scale is set on line 1 already"},
        {"capture = /tmp\n", "line 1: --capture is no setting; give it on the command line"},
        {"fullscreen\n", "line 1: expected KEY = VALUE, not \"fullscreen\""},
        {"aspect = wide\n", "line 1: --aspect wants 4:3 or square, not \"wide\""},
        {"\x7f"
         "ELF\x02\x01\x01\x00\x00=\n",
         "line 1: expected KEY = VALUE, not \"\\x7FELF\\x02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        const fs::path file = settingsFile(dir);
        write(file, c.text);
        const ShowRun r = show(dir, {"--print-config"});
        EXPECT_EQ(r.code, std::optional<int>(app::EXIT_USAGE));
        EXPECT_EQ(r.output.rfind("show: " + file.string() + " " + c.says, 0), 0u) << r.output;
        // The prefix check above would let further lines through; counting newlines rules them
        // out.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST(SettingsFile, AHostileFileIsRefusedAtOnceInOneLine) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string reason;
        bool asNobody;
    } cases[] = {
        {"a FIFO", [](const fs::path& f) { mkfifo(f.c_str(), 0644); },
         "it is a FIFO, not a regular file", false},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, "Is a directory", false},
        {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
         "it is a device, not a regular file", false},
        {"huge",
         [](const fs::path& f) {
             // resize_file needs an existing file. Growing it to 1 GiB writes no data, yet is far
             // past 64 KiB.
             write(f, "");
             fs::resize_file(f, uintmax_t{1} << 30);
         },
         "it is larger than 64 KiB", false},
        {"unreadable",
         [](const fs::path& f) {
             write(f, "scale = 2\n");
             // Mode 0200 keeps even the owner from reading, but not root, so this case runs as
             // nobody.
             fs::permissions(f, fs::perms::owner_write);
         },
         "Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = settingsFile(dir);
        c.make(file);
        if (c.asNobody) {
            // Opens folded-realm, config and the temporary folder itself, stopping before its
            // parent. Were one of them closed to nobody, the run would find no settings file and
            // exit 0 instead of reporting the refusal.
            for (fs::path p = file.parent_path(); p != dir.path().parent_path();
                 p = p.parent_path()) {
                fs::permissions(p, fs::perms::all);
            }
            // A user other than root who can still read a mode 0200 file has rights that override
            // it, so no refusal would come. Root goes on, as its child becomes nobody.
            if (geteuid() != 0 && access(file.c_str(), R_OK) == 0) {
                GTEST_SKIP() << "this user can read any file";
            }
        }
        const ShowRun r = show(dir, {"--print-config"}, c.asNobody);
        EXPECT_EQ(r.code, std::optional<int>(app::EXIT_USAGE)) << r.output;
        EXPECT_EQ(r.output,
                  "show: cannot read the settings file " + file.string() + ": " + c.reason + "\n");
    }
}

TEST(SettingsFile, OneBehindAFolderThisUserMayNotEnterIsNoSettingsFile) {
    // The folder must belong to someone other than the user who runs the program, and only root
    // can switch to nobody.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run as nobody beside a folder closed to it";
    }
    TempDir dir;
    const fs::path file = settingsFile(dir);
    write(file, "scale = 2\n");
    fs::permissions(dir.path(), fs::perms::all);
    // The temporary folder is open, so config with mode 0700 is the one barrier tested here.
    fs::permissions(dir.path() / "config", fs::perms::owner_all);
    const ShowRun r = show(dir, {"--print-config"}, true);
    EXPECT_EQ(r.code, std::optional<int>(0)) << r.output;
    // The file says 2, so a default here shows it was not read.
    EXPECT_NE(configLine(r.output, "scale").find("# default"), std::string::npos) << r.output;
}
