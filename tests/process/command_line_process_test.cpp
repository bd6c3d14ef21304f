// SPDX-License-Identifier: GPL-2.0-or-later
// show and every tool as a user types them: --help and --version on standard
// output with exit 0; a bad command line one line on standard error, exit 64.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The program with arguments split at spaces, as a shell would.
ProgramRun run(const std::string& program, const std::string& arguments) {
    std::vector<std::string> argv{program};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) {
        argv.push_back(word);
    }
    return runProgram(argv);
}

long lines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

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
            EXPECT_EQ(overlong(r.output), std::vector<std::string>{});
            EXPECT_EQ(r.errors, "");
        }
        const ProgramRun v = run(program.path, "--version");
        EXPECT_EQ(v.status, 0);
        EXPECT_TRUE(v.output.starts_with(std::string(program.name) + " " + SHOW_VERSION + "\n"))
            << v.output;
        EXPECT_EQ(v.errors, "");
    }
}

TEST(CommandLineProcess, ShowsVersionNamesTheLibrariesItRunsOn) {
    const ProgramRun v = run(SHOW_BINARY, "--version");
    for (const char* library : {"SDL2 ", "RtMidi ", "libpng ", "AdPlug ", "ALSA library "}) {
        EXPECT_NE(v.output.find(library), std::string::npos) << library << " in\n" << v.output;
    }
}

TEST(CommandLineProcess, ABadCommandLineIsOneLineOnStandardErrorAndExit64) {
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
        EXPECT_NE(help.output.find(std::string("  ") + key), std::string::npos) << key << " in\n"
                                                                                << help.output;
        EXPECT_NE(keys.output.find(std::string("  ") + key), std::string::npos) << keys.output;
    }
}

TEST(CommandLineProcess, FontsheetIntoAFolderItCannotMakeSaysSoInOneLine) {
    const ProgramRun r = run(FONTSHEET_BINARY, std::string(SOURCE_DIR) + "/data /proc/nope");
    EXPECT_EQ(r.status, 73);
    EXPECT_EQ(r.errors,
              "fontsheet: cannot make the folder /proc/nope: No such file or directory\n");
}
