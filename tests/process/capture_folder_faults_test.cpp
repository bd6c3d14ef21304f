// SPDX-License-Identifier: GPL-2.0-or-later
// The capture folder as others leave it: links planted at temporary names by
// another user, an older capture that a failed run must keep, a folder at one
// of a capture's names, a capture folder moved while the run writes, and a
// video that fails. The real program each time; it ends with its own code,
// says why in one line, and the folder holds exactly one run's files.
#include "host/app/exit_codes.h"
#include "host/app/options.h"
#include "show/show.h"
#include "tests/support/capture_in_progress.h"
#include "tests/support/child_process.h"
#include "tests/support/show_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace host;

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Contents = std::map<std::string, std::string>;

// The six names a capture with sound leaves beside its PNGs; with --no-audio there is no
// audio.wav, so five remain. Tests both plant old files under these names and look for a run's own
// files by them, so a file added to the capture has to be added here and in the counts below.
const std::vector<std::string> CAPTURE_FILES = {"frames.raw", "palettes.raw", "capture.json",
                                                "audio.wav",  "opl.vgm",      "midi.mid"};

// A file that cannot be opened reads as an empty string, the same as an empty file; jsonFrames()
// relies on this to answer -1 when there is no capture.json.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream is a temporary, closed at the end of the statement,
// so the text is on its way to the file before a program started next can look.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Every entry of a folder: a file's content, "<folder>" or "<link>".
Contents contents(const fs::path& folder) {
    Contents all;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // The link test has to come first: is_directory() and readText() both follow links, so a
        // link would otherwise show as its target. A subfolder counts only as "<folder>", so two
        // listings compare equal even when something inside it changed.
        all[name] = e.is_symlink() ? "<link>" : e.is_directory() ? "<folder>" : readText(e.path());
    }
    return all;
}

// Every entry's name, sorted; nothing is opened (a FIFO among them would wait).
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) {
        all.push_back(e.path().filename().string());
    }
    // A directory iterator gives entries in no fixed order; sorted, the list can be compared with
    // an expected vector that is sorted as well.
    std::sort(all.begin(), all.end());
    return all;
}

// The index is padded to six digits, so 7 gives frame-000007.png and sorting by name is sorting by
// frame. The longest 32-bit index has ten digits, which makes 20 characters and fits the buffer.
std::string pngName(unsigned index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", index);
    return name;
}

// A complete-looking earlier capture of `pngs` frames, each file saying
// what it is, so a later run that touches one shows.
void plantOldCapture(const fs::path& out, unsigned pngs) {
    // An existing folder is kept and added to. With 3 PNGs the result is nine files, the six fixed
    // ones and frame-000000.png to frame-000002.png; with 0 only the six fixed ones.
    fs::create_directories(out);
    for (const std::string& name : CAPTURE_FILES) {
        writeText(out / name, "old " + name);
    }
    for (unsigned i = 0; i < pngs; ++i) {
        writeText(out / pngName(i), "old " + pngName(i));
    }
}

bool haveFfmpeg() {
    return !findProgram("ffmpeg").empty();
}

} // namespace

// Every planted link leads to the one victim file, so a run that opened any of these names for
// writing would change the victim's text. The run must also succeed: finding the names taken is no
// reason to fail.
TEST(CaptureFolderFaults, LinksPlantedAtThePredictableOldTemporaryNamesAreNeverFollowed) {
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    fs::create_directories(out);
    const fs::path victim = scratch.path() / "victim.txt";
    writeText(victim, "another user's file");
    // Without ffmpeg the test still runs and only drops the video, as the other files' names
    // matter just as much.
    const bool video = haveFfmpeg();
    std::vector<std::string> args = {"--capture", "out", "--png", "--keys", "3:01"};
    if (video) {
        args.insert(args.end(), {"--video", "out/show.mp4"});
    }
    // Links at every name ".NAME.PID.part" a run of this process id could
    // have used, planted once the id is known and before the run begins.
    auto show = scratch.start(args, [out, victim] {
        // This runs in the child process before the program takes its place, and exec keeps the
        // process id, so the id read here is the one the program will have. The parent could not
        // know it before the start.
        const std::string pid = std::to_string(getpid());
        std::vector<std::string> planted = CAPTURE_FILES;
        // Esc comes at frame 3, so the run makes PNGs from index 0 to 3; eight names leave some
        // room.
        for (unsigned i = 0; i < 8; ++i) {
            planted.push_back(pngName(i));
        }
        for (const std::string& name : planted) {
            fs::create_symlink(victim, out / ("." + name + "." + pid + ".part"));
        }
        // The video's name has its extension once more after ".part", unlike the others, so it
        // does not fit the loop above.
        fs::create_symlink(victim, out / (".show.mp4." + pid + ".part.mp4"));
    });
    ASSERT_EQ(show->wait(60s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
    EXPECT_EQ(readText(victim), "another user's file");
    // The run's own files are all there beside the links it left alone.
    Contents left = contents(out);
    for (const std::string& name : CAPTURE_FILES) {
        EXPECT_EQ(left.count(name), 1u) << name;
    }
    EXPECT_EQ(left.count("show.mp4"), video ? 1u : 0u);
    for (const auto& [name, content] : left) {
        // A planted link shows as "<link>", while a temporary of the run would be a regular file
        // and show its content; that tells the two apart though both start with a dot.
        if (name.front() == '.') {
            EXPECT_EQ(content, "<link>") << name << ": a temporary of the run was left";
        }
    }
}

// A rename changes the path but not the directory itself. A run that keeps hold of the directory
// it opened goes on in "moved"; one that builds each name from the path again would put files into
// the new, empty "out".
TEST(CaptureFolderFaults, ACaptureFolderMovedMidRunKeepsEveryFileOfTheRun) {
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    const fs::path moved = scratch.path() / "moved";
    fs::create_directories(out);
    // With PNGs a run of 300 frames takes a couple of seconds: moved once
    // the frames' temporary holds a few frames, and a new folder put in its
    // place to catch any file made by the old path.
    auto show = scratch.start({"--capture", "out", "--png", "--keys", "300:01", "--no-audio"});
    // If the run were already over, or had not yet opened its files, the move would prove nothing,
    // so the test stops here in that case.
    ASSERT_TRUE(waitForFramesInProgress(*show, out, 8)) << show->output();
    fs::rename(out, moved);
    fs::create_directories(out);
    ASSERT_EQ(show->wait(60s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
    // The text after << is evaluated only when the check fails, and then the folder has an entry,
    // so front() is never called on an empty list.
    EXPECT_TRUE(fs::is_empty(out)) << names(out).front();
    const Contents files = contents(moved);
    ASSERT_EQ(files.count("capture.json"), 1u);
    const std::string json = files.at("capture.json");
    const std::size_t at = json.find("\"frames\": ");
    ASSERT_NE(at, std::string::npos) << json;
    // The key searched for, with its quotes, colon and space, is 10 characters long, so the number
    // starts at at + 10; stoul stops at the first character that is not a digit.
    const unsigned frames = std::stoul(json.substr(at + 10));
    EXPECT_GE(frames, 300u);
    // Five fixed files plus one PNG for each frame: 301 frames would make 306 entries. A temporary
    // left behind or a file lost in the move changes the sum.
    EXPECT_EQ(files.size(), 5u + frames); // no audio.wav
    // Each frame takes 64000 bytes in frames.raw, so 301 frames are 19,264,000 bytes; a write cut
    // short by the move would show here.
    EXPECT_EQ(files.at("frames.raw").size(), frames * 64000u);
    // Frames count from 0, so the last PNG has the index frames - 1.
    EXPECT_EQ(files.count(pngName(frames - 1)), 1u);
}

TEST(CaptureFolderFaults, AStartUpFailureKeepsTheOlderCaptureAndSaysSo) {
    // One way for the show to fail before its first frame: the extra arguments, whether the font
    // file stays in place, the exit code expected, and the line the show itself prints ahead of
    // the capture's line.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool font;
        int code;
        const char* showLine;
    };
    const std::vector<Case> cases = {
        {"no font", {}, false, EXIT_NO_FONT, "Font file not found\n"},
        {"too little memory",
         {"--dos-memory", "128"},
         true,
         EXIT_NO_MEMORY,
         "Bad luck! Not enough memory.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowFolder scratch;
        if (!c.font) {
            fs::remove(scratch.path() / "8x8.fnt");
        }
        const fs::path out = scratch.path() / "out";
        // The old files include PNGs, since the run is made with --png and would replace them had
        // it got as far as publishing.
        plantOldCapture(out, 3);
        const Contents before = contents(out);
        std::vector<std::string> args = {"--data", ".", "--capture", "out", "--png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto show = scratch.start(args);
        ASSERT_EQ(show->wait(60s), std::optional<int>(c.code)) << show->output();
        const std::string told = std::string(c.showLine) +
                                 "show: the show ended before its first frame; nothing was "
                                 "written to out\n";
        // And, without a font, where it was looked for.
        EXPECT_EQ(show->output().substr(0, told.size()), told);
        EXPECT_EQ(show->output().size() > told.size(), !c.font) << show->output();
        EXPECT_EQ(contents(out), before);
    }
}

TEST(CaptureFolderFaults, PublishingLeavesExactlyThisRunsFiles) {
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    // An earlier, longer run with audio and PNGs; this one has neither
    // audio nor as many frames.
    plantOldCapture(out, 40);
    writeText(out / "notes.txt", "the user's own file");
    auto show = scratch.start({"--capture", "out", "--png", "--no-audio", "--keys", "10:01"});
    ASSERT_EQ(show->wait(60s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
    EXPECT_EQ(show->output(), "");
    std::vector<std::string> expected = {"capture.json", "frames.raw", "midi.mid",
                                         "notes.txt",    "opl.vgm",    "palettes.raw"};
    // The bound is inclusive: Esc at frame 10 still leaves frame 10 in the capture, which makes 11
    // PNGs.
    for (unsigned i = 0; i <= 10; ++i) {
        expected.push_back(pngName(i));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(out), expected);
    // The name is none of a capture's, so the clearing out of older files must pass it by.
    EXPECT_EQ(readText(out / "notes.txt"), "the user's own file");
}

TEST(CaptureFolderFaults, AFolderAtACapturesNameStopsItBeforeAnythingIsReplaced) {
    // Of the three names this run would write only midi.mid: --no-audio rules out audio.wav, and
    // without --png there are no frame files.
    for (const std::string planted : {"midi.mid", "audio.wav", "frame-000002.png"}) {
        SCOPED_TRACE(planted);
        ShowFolder scratch;
        const fs::path out = scratch.path() / "out";
        plantOldCapture(out, 3);
        // The old file has to go first, as no folder can be made where a file stands. The folder
        // gets one of its own inside, so it is not empty and a plain remove could not clear it
        // away.
        fs::remove(out / planted);
        fs::create_directories(out / planted / "inside");
        const Contents before = contents(out);
        // Even a run that would write no file of that name: the folder
        // would not hold one run's set.
        auto show = scratch.start({"--capture", "out", "--no-audio", "--keys", "5:01"});
        ASSERT_EQ(show->wait(60s), std::optional<int>(app::EXIT_OUTPUT_FAILED)) << show->output();
        EXPECT_EQ(show->output(), "show: cannot replace out/" + planted + ": Is a directory\n");
        // The five or more other old files would have been replaceable; that they are unchanged
        // shows the obstacle was met before the first replacement and not halfway through.
        EXPECT_EQ(contents(out), before);
    }
}

TEST(CaptureFolderFaults, AVideoThatCannotBeMadeIsToldFirstAndKeepsTheOlderCapture) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    struct Case {
        const char* video;
        int code;
        const char* line;
    };
    // Names refused for what they say alone, a wrong ending or no name, end with EXIT_USAGE; names
    // refused for what is on the disk end with EXIT_OUTPUT_FAILED. "afolder" has no ending at all
    // and is still reported as a folder, so that answer takes precedence over the one about
    // endings.
    const std::vector<Case> cases = {
        {"show.bogusext", app::EXIT_USAGE,
         "show: --video writes .mp4, .m4v, .mov or .mkv files, not \"show.bogusext\" (see show "
         "--help)\n"},
        {"show.webm", app::EXIT_USAGE,
         "show: --video writes .mp4, .m4v, .mov or .mkv files, not \"show.webm\" (see show "
         "--help)\n"},
        {"", app::EXIT_USAGE, "show: --video needs a file name (see show --help)\n"},
        {"afolder", app::EXIT_OUTPUT_FAILED,
         "show: cannot write the video to afolder: Is a directory\n"},
        {"afolder/", app::EXIT_OUTPUT_FAILED,
         "show: cannot write the video to afolder/: Is a directory\n"},
        {"nowhere/show.mp4", app::EXIT_OUTPUT_FAILED,
         "show: cannot write the video into nowhere: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        ShowFolder scratch;
        const fs::path out = scratch.path() / "out";
        plantOldCapture(out, 0);
        fs::create_directories(scratch.path() / "afolder");
        const Contents before = contents(out);
        const Contents scratchBefore = contents(scratch.path());
        auto show = scratch.start({"--capture", "out", "--video", c.video});
        ASSERT_EQ(show->wait(60s), std::optional<int>(c.code)) << show->output();
        EXPECT_EQ(show->output(), c.line);
        EXPECT_EQ(contents(out), before);
        Contents scratchAfter = contents(scratch.path());
        // output.txt is taken out of both listings, so it does not matter whether it was there
        // before the start. What remains must be equal in number: a video or a temporary left in
        // the scratch folder would add an entry.
        scratchAfter.erase("output.txt");
        Contents expected = scratchBefore;
        expected.erase("output.txt");
        EXPECT_EQ(scratchAfter.size(), expected.size());
        EXPECT_TRUE(fs::is_empty(scratch.path() / "afolder"));
    }
}

TEST(CaptureFolderFaults, AVideoAtADeviceAFifoOrALinkIsRefusedBeforeAnyWork) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    struct Case {
        const char* name;
        // Making a device node usually needs privileges, so a plant that fails is noted and passed
        // over instead of failing the test.
        std::function<bool(const fs::path&)> plant; // false: cannot be made here
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"null",
         [](const fs::path& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         "a device"},
        {"v.mp4", [](const fs::path& at) { return mkfifo(at.c_str(), 0644) == 0; }, "a FIFO"},
        {"stdout",
         [](const fs::path& at) {
             // /proc/self/fd/1 is the standard output of whichever process opens it, so a run that
             // followed the link would write the video into its own output.
             fs::create_symlink("/proc/self/fd/1", at);
             return true;
         },
         "a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFolder scratch;
        const fs::path out = scratch.path() / "out";
        plantOldCapture(out, 0);
        const Contents before = contents(out);
        const fs::path d = scratch.path() / "d";
        fs::create_directories(d);
        if (!c.plant(d / c.name)) {
            std::cout << "[ NOTE     ] " << c.kind << " cannot be made here: left out\n";
            continue;
        }
        struct stat planted {};
        // lstat looks at the link itself; stat would follow it and describe the standard output of
        // this test instead.
        ASSERT_EQ(lstat((d / c.name).c_str(), &planted), 0);
        const std::string video = std::string("d/") + c.name;
        auto show = scratch.start(
            {"--capture", "out", "--no-audio", "--video-scale", "1", "--video", video});
        ASSERT_EQ(show->wait(60s), std::optional<int>(app::EXIT_OUTPUT_FAILED)) << show->output();
        EXPECT_EQ(show->output(), "show: cannot write the video to " + video + ": it is " + c.kind +
                                      ", not a regular file\n");
        struct stat after {};
        ASSERT_EQ(lstat((d / c.name).c_str(), &after), 0);
        // The same inode number and mode mean the entry was neither replaced by a rename nor made
        // anew as a regular file, even under the same name.
        EXPECT_EQ(after.st_ino, planted.st_ino);
        EXPECT_EQ(after.st_mode, planted.st_mode);
        EXPECT_EQ(names(d), std::vector<std::string>{c.name}); // no temporary left
        EXPECT_EQ(contents(out), before);
    }
}

TEST(CaptureFolderFaults, AVideoThatFailsOrIsStoppedWhileEncodingKeepsTheOlderCapture) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ShowFolder scratch;
        const fs::path out = scratch.path() / "out";
        plantOldCapture(out, 0);
        const Contents before = contents(out);
        // Half a minute of show makes a video that takes seconds: stopped
        // once its temporary has grown.
        auto show = scratch.start({"--capture", "out", "--keys", "900:01", "--video", "show.mp4"});
        bool encoding = false;
        const auto until = std::chrono::steady_clock::now() + 60s;
        // Polls until the temporary has content, the run ends or a minute has passed. After either
        // of the last two the flag is still false, and the check below fails with the run's
        // output.
        while (!encoding && show->running() && std::chrono::steady_clock::now() < until) {
            for (const auto& e : fs::directory_iterator(scratch.path())) {
                std::error_code ignored;
                // Only the beginning of the temporary's name is compared, because the part after
                // it differs from run to run.
                if (e.path().filename().string().rfind(".show.mp4.", 0) == 0 &&
                    fs::file_size(e.path(), ignored) > 0) {
                    encoding = true;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(encoding) << show->output();
        kill(show->pid(), signal);
        // A run ended by a signal answers with 128 plus its number, as shells report it: 130 for
        // SIGINT, 143 for SIGTERM.
        ASSERT_EQ(show->wait(60s), std::optional<int>(128 + signal)) << show->output();
        EXPECT_EQ(show->output(), std::string("show: stopped by ") +
                                      (signal == SIGINT ? "SIGINT" : "SIGTERM") +
                                      "; unfinished files were removed\n");
        EXPECT_EQ(contents(out), before);
        // The video goes beside "out" and not into it, so its temporary has to be looked for in
        // the scratch folder too.
        for (const std::string& name : names(scratch.path())) {
            EXPECT_NE(name.front(), '.') << name;
            EXPECT_NE(name, "show.mp4");
        }
    }
    // A full disk under the video: ffmpeg's complaint in one line.
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    plantOldCapture(out, 0);
    const Contents before = contents(out);
    const fs::path tiny = scratch.path() / "tiny";
    fs::create_directories(tiny);
    // The mount is tried only as root. 65536 bytes is room enough to begin the video but not for a
    // second of show at 60 frames or more.
    if (geteuid() != 0 || mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=65536") != 0) {
        std::cout << "[ NOTE     ] no tmpfs could be mounted here: the full disk is left out\n";
        return;
    }
    auto show = scratch.start({"--capture", "out", "--keys", "60:01", "--video", "tiny/show.mp4"});
    const std::optional<int> code = show->wait(60s);
    // The listing is taken while the tmpfs is mounted; afterwards the path would show the bare
    // folder beneath it. Both steps come before the first ASSERT, which returns from the test on
    // failure and would leave the disk mounted under the scratch folder.
    const Contents tinyAfter = contents(tiny);
    umount(tiny.c_str());
    ASSERT_EQ(code, std::optional<int>(app::EXIT_OUTPUT_FAILED)) << show->output();
    const std::string line = show->output();
    EXPECT_TRUE(oneLine(line)) << line;
    EXPECT_EQ(line.rfind("show: ffmpeg could not make tiny/show.mp4: ", 0), 0u) << line;
    EXPECT_NE(line.find("No space left on device"), std::string::npos) << line;
    // The line has to name the video as the user gave it, not by a path through the process's own
    // descriptors.
    EXPECT_EQ(line.find("/proc/self"), std::string::npos) << line;
    EXPECT_EQ(contents(out), before);
    EXPECT_TRUE(tinyAfter.empty()) << tinyAfter.begin()->first;
}

namespace {

// capture.json's frame count, or -1.
long jsonFrames(const fs::path& folder) {
    // A missing file reads as empty text, so it gives -1 just as a file without the key does.
    const std::string json = readText(folder / "capture.json");
    const std::size_t at = json.find("\"frames\": ");
    return at == std::string::npos ? -1 : std::stol(json.substr(at + 10));
}

// The names in folder that start with a dot: temporaries.
std::vector<std::string> hidden(const fs::path& folder) {
    std::vector<std::string> found;
    for (const std::string& name : names(folder)) {
        if (name.front() == '.') {
            found.push_back(name);
        }
    }
    return found;
}

// The processes pid started (its threads' children).
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code ignored;
    // Linux lists a child under the thread that started it, so each thread's list is read, not
    // only the main one's. If the process is already gone, the error code makes the loop run zero
    // times instead of throwing.
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream in(task.path() / "children");
        // Reading stops at the end of the list, or at once if the thread's file could not be
        // opened.
        for (pid_t child = 0; in >> child;) {
            children.push_back(child);
        }
    }
    return children;
}

} // namespace

TEST(CaptureFolderFaults, TwoCapturesIntoOneFolderRunOneAtATimeAndTheSecondIsToldWhoHasIt) {
    // Two runs started together, 30 times: one with PNGs and no audio, one
    // twice as long with audio. Exactly one of them writes the folder; the
    // other says whose it is and writes nothing.
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    fs::create_directories(out);
    // All attempts share one folder, so each winner also has to clear away the set of the one
    // before: a PNG run after an audio run must remove audio.wav, and the other way round the
    // PNGs.
    for (int attempt = 0; attempt < 30; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::vector<std::string> pngArgs = {"--capture",  "out",    "--png",
                                                  "--no-audio", "--keys", "100:01"};
        const std::vector<std::string> audioArgs = {"--capture", "out", "--keys", "200:01"};
        std::vector<std::string> pngRun = {SHOW_BINARY}, audioRun = {SHOW_BINARY};
        pngRun.insert(pngRun.end(), pngArgs.begin(), pngArgs.end());
        audioRun.insert(audioRun.end(), audioArgs.begin(), audioArgs.end());
        const fs::path folder = scratch.path();
        // Both runs are given "out" as a relative path, so each changes into the scratch folder
        // first. If that fails, the child leaves with 126 instead of running somewhere else; _exit
        // skips the exit handlers it inherited from the test.
        auto inFolder = [folder] {
            if (chdir(folder.c_str()) != 0) {
                _exit(126);
            }
        };
        ChildProcess a(pngRun, {}, (folder / "a.txt").string(), inFolder);
        ChildProcess b(audioRun, {}, (folder / "b.txt").string(), inFolder);
        const std::optional<int> codeA = a.wait(60s);
        const std::optional<int> codeB = b.wait(60s);
        ASSERT_TRUE(codeA && codeB) << a.output() << b.output();
        // Exactly one may succeed: the two comparisons are equal, and the check fails, when both
        // runs finish or both are refused.
        ASSERT_NE(*codeA == EXIT_SHOW_DONE, *codeB == EXIT_SHOW_DONE)
            << "A: " << *codeA << " " << a.output() << "B: " << *codeB << " " << b.output();
        const bool pngWon = *codeA == EXIT_SHOW_DONE;
        ChildProcess& loser = pngWon ? b : a;
        const ChildProcess& winner = pngWon ? a : b;
        EXPECT_EQ(pngWon ? *codeB : *codeA, app::EXIT_FOLDER_IN_USE);
        // The process id named has to be the other run's, not the loser's own, so the message is
        // checked against the winner's pid.
        EXPECT_EQ(loser.output(), "show: cannot write to the capture folder out: process " +
                                      std::to_string(winner.pid()) + " is writing to it\n");
        EXPECT_EQ(winner.output(), "");
        // One run's set, whole.
        const long frames = jsonFrames(out);
        // Esc at frame 100 or 200: the run's own length.
        EXPECT_EQ(frames > 150, !pngWon) << frames;
        // The count is widened to 64 bits before the multiplication. A count of -1, for no
        // capture.json, becomes a huge number that no file size matches.
        EXPECT_EQ(fs::file_size(out / "frames.raw"), uint64_t(frames) * 64000u);
        EXPECT_EQ(fs::exists(out / "audio.wav"), !pngWon);
        EXPECT_EQ(fs::exists(out / pngName(0)), pngWon);
        EXPECT_EQ(fs::exists(out / pngName(unsigned(frames - 1))), pngWon);
        // One past the last index: a PNG here would come from an earlier, longer set.
        EXPECT_FALSE(fs::exists(out / pngName(unsigned(frames))));
        EXPECT_TRUE(hidden(out).empty()) << hidden(out).front();
    }
}

TEST(CaptureFolderFaults, WhatADeadRunLeftIsRemovedByTheNextAndToldHowMuch) {
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    fs::create_directories(out);
    // Killed mid-run, as nothing can catch: its temporaries stay behind,
    // the video's too.
    auto killed =
        scratch.start({"--capture", "out", "--png", "--keys", "600:01", "--video", "out/show.mp4"});
    ASSERT_TRUE(waitForFramesInProgress(*killed, out, 20)) << killed->output();
    // SIGKILL ends the process with no chance to clean up, which is the only way here to get real
    // leftovers and not imitations.
    kill(killed->pid(), SIGKILL);
    killed->wait(20s);
    const std::vector<std::string> left = hidden(out);
    // Six fixed files and the video make seven; it is a lower bound, as PNGs may be under way as
    // well.
    ASSERT_GE(left.size(), 7u);
    // Beside them: files that only look like temporaries, and a video's
    // temporary a live run still holds.
    const std::vector<std::string> others = {
        ".notes.txt.0123456789abcdef.part", ".frames.raw.0123456789ABCDEF.part", ".frames.raw.part",
        "frames.raw.0123456789abcdef.part"};
    // Each name misses by one thing: the first is no capture file's, the second has its id in
    // capitals, the third has no id and the last has no leading dot.
    for (const std::string& name : others) {
        writeText(out / name, "not a capture's");
    }
    const std::string heldName = ".other.mp4.fedcba9876543210.part.mp4";
    writeText(out / heldName, "being written");
    const int held = open((out / heldName).c_str(), O_RDONLY);
    // The lock belongs to this open descriptor and lasts until it is closed, so "held" must stay
    // open until the run below has ended. A read-only descriptor is enough for flock.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Summed before the next run starts, since that run removes the files.
    uint64_t bytes = 0;
    for (const std::string& name : left) {
        bytes += fs::file_size(out / name);
    }

    auto show = scratch.start({"--capture", "out", "--no-audio", "--keys", "3:01"});
    ASSERT_EQ(show->wait(60s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
    close(held);
    char size[32];
    // Megabytes of a million bytes, to one decimal: 20 frames of 64000 bytes are 1,280,000 bytes
    // and read as 1.3 MB.
    std::snprintf(size, sizeof size, "%.1f MB", double(bytes) / 1e6);
    // The number covers the dead run's files alone, so counting in a look-alike or the locked
    // temporary would change the text.
    EXPECT_EQ(show->output(), "show: removed " + std::to_string(left.size()) +
                                  " unfinished files (" + size +
                                  ") that an earlier run left in out\n");
    std::vector<std::string> kept = others;
    kept.push_back(heldName);
    std::vector<std::string> expected;
    for (const std::string& name : kept) {
        // hidden() lists only names with a leading dot, so the one look-alike without it is left
        // out here and checked on its own below.
        if (name.front() == '.') {
            expected.push_back(name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hidden(out), expected);
    EXPECT_TRUE(fs::exists(out / "frames.raw.0123456789abcdef.part"));
    // More than 3 means a capture.json was published by this run, not only that the leftovers were
    // cleared; -1 would fail as well.
    EXPECT_GT(jsonFrames(out), 3);
}

TEST(CaptureFolderFaults, AStopSignalEndsACaptureWhoseFfmpegHangs) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    plantOldCapture(out, 0);
    const Contents before = contents(out);
    auto show = scratch.start({"--capture", "out", "--keys", "900:01", "--video", "show.mp4"});
    pid_t ffmpeg = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (ffmpeg == 0 && show->running() && std::chrono::steady_clock::now() < until) {
        for (const pid_t child : childrenOf(show->pid())) {
            // If several children are listed the last one counts; the loop ends with the first
            // pass that finds any.
            ffmpeg = child;
        }
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_NE(ffmpeg, 0) << show->output();
    // Stopped once it has taken a few frames: the pipe to it fills and stays full.
    std::this_thread::sleep_for(500ms);
    // A stopped process stays alive and keeps its end of the pipe open but reads nothing, so
    // writes to it neither finish nor fail. The run has to notice SIGTERM in that state.
    ASSERT_EQ(kill(ffmpeg, SIGSTOP), 0);
    std::this_thread::sleep_for(500ms);
    kill(show->pid(), SIGTERM);
    // The code is kept and checked only after ffmpeg has been dealt with: an ASSERT here would
    // return and leave the stopped process behind.
    const std::optional<int> code = show->wait(20s);
    // Signal 0 sends nothing and only asks whether the process exists. A stopped process would
    // stay for good, but SIGKILL ends it even so.
    const bool ffmpegLeft = kill(ffmpeg, 0) == 0;
    if (ffmpegLeft) {
        kill(ffmpeg, SIGKILL);
    }
    ASSERT_EQ(code, std::optional<int>(128 + SIGTERM)) << show->output();
    EXPECT_EQ(show->output(), "show: stopped by SIGTERM; unfinished files were removed\n");
    EXPECT_FALSE(ffmpegLeft);
    EXPECT_EQ(contents(out), before);
    EXPECT_TRUE(hidden(scratch.path()).empty()) << hidden(scratch.path()).front();
    EXPECT_FALSE(fs::exists(scratch.path() / "show.mp4"));
}

TEST(CaptureFolderFaults, AVideoNeedsNoHighDescriptorsAndALowLimitIsToldFirst) {
    if (!haveFfmpeg()) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    auto limitTo = [](rlim_t files) {
        return [files] {
            // Both the soft and the hard limit are set, so a program without privileges cannot
            // raise its allowance again. The number is captured by value, as limitTo() has
            // returned by the time the child runs this.
            const rlimit limit{files, files};
            setrlimit(RLIMIT_NOFILE, &limit);
        };
    };
    {
        // 64 is plenty for a capture and its encoder.
        ShowFolder scratch;
        fs::create_directories(scratch.path() / "out");
        auto show = scratch.start(
            {"--capture", "out", "--keys", "30:01", "--video-scale", "1", "--video", "show.mp4"},
            limitTo(64));
        ASSERT_EQ(show->wait(60s), std::optional<int>(EXIT_SHOW_DONE)) << show->output();
        EXPECT_EQ(show->output(), "");
        EXPECT_GT(fs::file_size(scratch.path() / "show.mp4"), 0u);
    }
    // Too few for the encoder: told before the show runs.
    ShowFolder scratch;
    const fs::path out = scratch.path() / "out";
    plantOldCapture(out, 0);
    const Contents before = contents(out);
    auto show = scratch.start(
        {"--capture", "out", "--no-audio", "--video-scale", "1", "--video", "show.mp4"},
        limitTo(16));
    ASSERT_EQ(show->wait(60s), std::optional<int>(app::EXIT_OUTPUT_FAILED)) << show->output();
    EXPECT_TRUE(oneLine(show->output())) << show->output();
    // How many descriptors are needed is not fixed here; only the text before that number and the
    // part naming the limit of 16 are checked.
    EXPECT_EQ(show->output().rfind("show: cannot start ffmpeg for the video: it needs ", 0), 0u)
        << show->output();
    EXPECT_NE(show->output().find("than the limit of 16 allows"), std::string::npos)
        << show->output();
    // The older capture is unchanged and no temporary lies beside it, so the refusal came before
    // anything was published and cleaned up after itself.
    EXPECT_EQ(contents(out), before);
    EXPECT_TRUE(hidden(scratch.path()).empty());
}
