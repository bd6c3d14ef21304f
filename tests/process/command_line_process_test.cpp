// SPDX-License-Identifier: GPL-2.0-or-later
// show and every tool as a user types them: --help and --version on standard
// output with exit 0; a bad command line one line on standard error, exit 64.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// The program with arguments split at spaces, as a shell would.
ProgramRun run(const std::string& program, const std::string& arguments) {
    // The path goes in whole as the first argument, so spaces in it do no harm. The arguments know
    // no quoting: a file name with a space in it would arrive as two words. An empty string adds
    // nothing, which is how the cases with no arguments are made.
    std::vector<std::string> argv{program};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) {
        argv.push_back(word);
    }
    return runProgram(argv);
}

// Counts line ends, not pieces of text, so a last line without its newline is not counted. A count
// of 1 together with text that ends in a newline means exactly one complete line.
long lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

// The name has to match what the program calls itself, since the help and version texts are
// checked to begin with it; the path is what gets run.
const struct {
    const char* name;
    const char* path;
} PROGRAMS[] = {
    {"show", SHOW_BINARY},
    {"fontc", FONTC_BINARY},
    {"songc", SONGC_BINARY},
    {"fontsheet", FONTSHEET_BINARY},
    {"contact_sheet", CONTACT_SHEET_BINARY},
    {"ocr_pages", OCR_PAGES_BINARY},
    {"crt_picture", CRT_PICTURE_BINARY},
    {"songmix", SONGMIX_BINARY},
};

// The lines of text longer than a terminal's 80 columns.
std::vector<std::string> overlong(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The size is in bytes, so a character of several bytes counts more than once. A line of
        // exactly 80 passes.
        if (line.size() > 80) {
            found.push_back(line);
        }
    }
    return found;
}

} // namespace

TEST(CommandLineProcess, HelpAndVersionGoToStandardOutputWithExitZero) {
    for (const auto& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        for (const char* help : {"--help", "-h"}) {
            const ProgramRun r = run(program.path, help);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.output.starts_with(std::string("Usage: ") + program.name)) << r.output;
            EXPECT_NE(r.output.find("--help, -h"), std::string::npos) << r.output;
            // Comparing with an empty list, instead of asking whether it is empty, makes a failure
            // print the offending lines.
            EXPECT_EQ(overlong(r.output), std::vector<std::string>{});
            EXPECT_EQ(r.errors, "");
        }
        const ProgramRun v = run(program.path, "--version");
        EXPECT_EQ(v.status, 0);
        // The newline pins the whole first line: nothing may follow the version there. Further
        // lines are allowed, and show uses them for its libraries.
        EXPECT_TRUE(v.output.starts_with(std::string(program.name) + " " + SHOW_VERSION + "\n"))
            << v.output;
        EXPECT_EQ(v.errors, "");
    }
}

TEST(CommandLineProcess, ShowsVersionNamesTheLibrariesItRunsOn) {
    const ProgramRun v = run(SHOW_BINARY, "--version");
    // The space after a name asks for the name as a separate word with something after it. The
    // versions themselves are not checked, as they differ between machines.
    for (const char* library : {"SDL2 ", "RtMidi ", "libpng ", "AdPlug ", "ALSA library "}) {
        EXPECT_NE(v.output.find(library), std::string::npos) << library << " in\n" << v.output;
    }
}

TEST(CommandLineProcess, ABadCommandLineIsOneLineOnStandardErrorAndExit64) {
    // The last field is the start of the expected line, so the wording after it may change freely.
    // It must contain a colon straight after the program's name, because the name is cut from it
    // below; without one, strchr would return null and the string could not be built.
    const struct {
        const char* program;
        const char* arguments;
        const char* says;
    } cases[] = {
        {SHOW_BINARY, "--capture /tmp --capture /tmp", "show: option --capture is given twice"},
        {SHOW_BINARY, "stray", "show: stray argument \"stray\""},
        {SHOW_BINARY, "--scale=0", "show: --scale wants a whole number"},
        {SHOW_BINARY, "--png=1 --capture /tmp", "show: option --png takes no value"},
        {FONTC_BINARY, "", "fontc: wants two files"},
        {FONTC_BINARY, "--bogus a b", "fontc: unknown option \"--bogus\""},
        {SONGC_BINARY, "", "songc: no command"},
        {SONGC_BINARY, "play song.txt", "songc: unknown command \"play\""},
        {SONGC_BINARY, "check", "songc: check wants SONG"},
        {FONTSHEET_BINARY, "data", "fontsheet: wants DATA_DIR and OUT_DIR"},
        {CONTACT_SHEET_BINARY, "dir out.png", "contact_sheet: wants CAPTURE_DIR"},
        {CONTACT_SHEET_BINARY, "--columns 0 d o.png 1", "contact_sheet: --columns wants"},
        {OCR_PAGES_BINARY, "capture", "ocr_pages: wants CAPTURE_DIR and OUT_DIR"},
        {OCR_PAGES_BINARY, "--threshold 16 c o", "ocr_pages: --threshold wants"},
        {CRT_PICTURE_BINARY, "", "crt_picture: wants CAPTURE_DIR, OUT.png and FRAME"},
        {CRT_PICTURE_BINARY, "c o.png x", "crt_picture: bad frame number \"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments);
        const ProgramRun r = run(c.program, c.arguments);
        EXPECT_EQ(r.status, 64);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(lines(r.errors), 1) << r.errors;
        EXPECT_TRUE(r.errors.starts_with(c.says)) << r.errors;
        // Every program points at its own help the same way.
        const std::string name(c.says, std::strchr(c.says, ':'));
        // For "songc: no command" the name is "songc", so the line has to end in " (see songc
        // --help)" and a newline.
        EXPECT_TRUE(r.errors.ends_with(" (see " + name + " --help)\n")) << r.errors;
    }
}

TEST(CommandLineProcess, ShowsHelpAndKeysHelpListTheKeysOfTheWindow) {
    const auto help = run(SHOW_BINARY, "--help");
    const auto keys = run(SHOW_BINARY, "--keys-help");
    EXPECT_EQ(keys.status, 0);
    EXPECT_EQ(overlong(keys.output), std::vector<std::string>{});
    for (const char* key :
         {"Esc ", "Alt+Enter ", "Pause, Ctrl+P ", "Ctrl+F5 ", "Ctrl+F6 ", "F1 "}) {
        // The two spaces in front and the one behind tie the key to the start of an indented
        // entry. "  F1 " is not satisfied by a mention of "Ctrl+F1 " in running text.
        EXPECT_NE(help.output.find(std::string("  ") + key), std::string::npos) << key << " in\n"
                                                                                << help.output;
        EXPECT_NE(keys.output.find(std::string("  ") + key), std::string::npos) << keys.output;
    }
}

TEST(CommandLineProcess, FontsheetIntoAFolderItCannotMakeSaysSoInOneLine) {
    // The kernel lets nobody create a folder in /proc, root included, so this fails the same way
    // whoever runs the test.
    const ProgramRun r = run(FONTSHEET_BINARY, std::string(SOURCE_DIR) + "/data /proc/nope");
    EXPECT_EQ(r.status, 73);
    EXPECT_EQ(r.errors,
              "fontsheet: cannot make the folder /proc/nope: No such file or directory\n");
}

TEST(CommandLineProcess, ToolsReadOnlyRegularFilesNoLargerThanWhatTheyRead) {
    const std::string source = std::string(SOURCE_DIR) + "/data/8x8-font.txt";
    const std::string big = testing::TempDir() + "tools-big-song.txt";
    std::ofstream(big) << "x";
    std::filesystem::resize_file(big, uintmax_t{2} << 20); // sparse, larger than any song
    const std::string fifo = testing::TempDir() + "tools-fifo";
    // A FIFO left by a run that was cut short would make mkfifo fail because the name exists.
    std::filesystem::remove(fifo);
    // Nothing ever opens this FIFO for writing, so a tool that simply opened it for reading would
    // block for good.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const struct {
        const char* program;
        std::string arguments;
        std::string says;
    } cases[] = {
        {SONGC_BINARY, "check /dev/zero",
         "songc: cannot read /dev/zero: it is a device, not a regular file\n"},
        {SONGC_BINARY, "check " + std::string(SOURCE_DIR) + "/music",
         "songc: cannot read " + std::string(SOURCE_DIR) + "/music: Is a directory\n"},
        {SONGC_BINARY, "check " + big, "songc: cannot read " + big + ": it is larger than 1 MiB\n"},
        {SONGC_BINARY, "check " + fifo,
         "songc: cannot read " + fifo + ": it is a FIFO, not a regular file\n"},
        {FONTC_BINARY, "--check " + source + " /dev/zero",
         "fontc: cannot read /dev/zero: it is a device, not a regular file\n"},
        {FONTC_BINARY, "--check " + source + " " + fifo,
         "fontc: cannot read " + fifo + ": it is a FIFO, not a regular file\n"},
        {FONTC_BINARY, "--check /tmp " + std::string(SOURCE_DIR) + "/data/8x8.fnt",
         "fontc: cannot read /tmp: Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // Neither waits on a FIFO nor reads an endless file to the end.
        const ProgramRun r = run("timeout", "20 " + std::string(c.program) + " " + c.arguments);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.status, 124) << "still reading after 20 s";
        EXPECT_EQ(r.errors, c.says);
    }
    std::filesystem::remove(fifo);
    std::filesystem::remove(big);
}

TEST(CommandLineProcess, AContactSheetThatCannotBeWrittenSaysWhyAndExits73) {
    const std::filesystem::path dir = testing::TempDir() + "sheet-capture";
    // A node left from an earlier run would make mknod fail below, and the device part would be
    // skipped without need.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "cap");
    // A real capture is the input for both parts. Without it the tool could fail for another
    // reason than the output, so the test stops here.
    ASSERT_EQ(run(SHOW_BINARY, "--data " + std::string(SOURCE_DIR) + "/data --capture " +
                                   (dir / "cap").string() + " --no-audio --keys 1:01")
                  .status,
              0);
    const std::string sheet = CONTACT_SHEET_BINARY;
    // A device is never replaced by the picture: a node of our own like
    // /dev/full, so a program that would replace it harms nothing.
    const std::filesystem::path node = dir / "full";
    // Making a device node takes privileges that an ordinary user or a container may lack; then
    // this part is skipped with a note and the test goes on.
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        const ProgramRun device = run(sheet, (dir / "cap").string() + " " + node.string() + " 0");
        EXPECT_EQ(device.status, 73);
        EXPECT_EQ(device.errors, "contact_sheet: cannot replace " + node.string() +
                                     ": it is a device, not a regular file\n");
        struct stat full {};
        // lstat looks at the name itself and does not follow a link, so a link put in the node's
        // place would be noticed.
        ASSERT_EQ(lstat(node.c_str(), &full), 0);
        EXPECT_TRUE(S_ISCHR(full.st_mode));
    } else {
        std::cout << "[ NOTE     ] no device node can be made here: the device is left out\n";
    }
    // A full disk: the system's reason, and nothing half-written.
    const std::filesystem::path tiny = dir / "tiny";
    std::filesystem::create_directories(tiny);
    // The mount is tried only as root. Without it the folder would lie on the ordinary disk, and
    // the loop below would fill that one, so the test has to leave here.
    if (geteuid() != 0 || mount("tmpfs", tiny.c_str(), "tmpfs", 0, "size=65536") != 0) {
        std::cout << "[ NOTE     ] no tmpfs could be mounted here: the full disk is left out\n";
        std::filesystem::remove_all(dir);
        return;
    }
    {
        std::ofstream filler(tiny / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Flushing after each block brings the error out at the write that no longer fits, which
        // ends the loop. With 65536 bytes of space, at most 16 blocks of 4096 go in. The braces
        // around it close the file before the tool runs.
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    const ProgramRun disk =
        run(sheet, (dir / "cap").string() + " " + (tiny / "s.png").string() + " 0");
    std::vector<std::string> left;
    // The names must be gathered before the unmount, which takes the contents of the tmpfs with
    // it.
    for (const auto& e : std::filesystem::directory_iterator(tiny)) {
        left.push_back(e.path().filename().string());
    }
    // The unmount comes before remove_all, since a mount point cannot be removed. An ASSERT
    // between the mount and this line would return early and leave the tmpfs mounted; the checks
    // therefore follow the cleanup.
    umount(tiny.c_str());
    std::filesystem::remove_all(dir);
    EXPECT_EQ(disk.status, 73);
    EXPECT_EQ(lines(disk.errors), 1) << disk.errors;
    EXPECT_NE(disk.errors.find("No space left on device"), std::string::npos) << disk.errors;
    EXPECT_EQ(disk.errors.find("libpng"), std::string::npos) << disk.errors;
    // A partial s.png or a temporary file beside it would show up here as a second name.
    EXPECT_EQ(left, std::vector<std::string>{"filler"});
}
