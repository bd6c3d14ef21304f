// SPDX-License-Identifier: GPL-2.0-or-later
// fontc SOURCE OUTPUT        compiles the font source into the binary font
// fontc --check SOURCE FONT  exits 1 unless FONT is exactly what SOURCE gives
#include "host/app/command_line.h"
#include "tools/common/read_file.h"
#include "tools/fontc/font_source.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compiles a font source into its binary form, or with --check compares the result with an
// existing file. Both modes share one path: parse the command line, read the source, parse it,
// pack it; only the last step differs. Status 64 means a bad command line, 2 an unusable source or
// output, and 1 a failed check.
struct Args {
    bool check = false;
    bool help = false;
    bool version = false;
};

const cli::Option<Args> OPTIONS[] = {
    {"--check", nullptr, nullptr, "compare FONT with SOURCE compiled instead of writing",
     cli::flag(&Args::check)},
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Args::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Args::version)},
};

const char* const USAGE =
    "Usage: fontc SOURCE OUTPUT         compile the font source into OUTPUT\n"
    "       fontc --check SOURCE FONT   exit 1 unless FONT is SOURCE compiled\n"
    "\n";

constexpr int EXIT_USAGE = 64;

} // namespace

int main(int argc, char** argv) {
    Args args;
    std::vector<std::string> files;
    std::string error;
    if (!cli::parse<Args>(OPTIONS, argc, argv, args, files, error)) {
        std::fprintf(stderr, "fontc: %s (see fontc --help)\n", error.c_str());
        return EXIT_USAGE;
    }
    // Handled before the file count is tested, so --help and --version work without any files.
    if (args.help) {
        std::printf("%s%s", USAGE, cli::optionLines<Args>(OPTIONS).c_str());
        return 0;
    }
    if (args.version) {
        std::printf("fontc %s\n", SHOW_VERSION);
        return 0;
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "fontc: wants two files (see fontc --help)\n");
        return EXIT_USAGE;
    }
    const bool check = args.check;
    const char* sourceName = files[0].c_str();
    const char* fontName = files[1].c_str();
    std::string text;
    if (!readFile(sourceName, SOURCE_TEXT_LIMIT, text, error)) {
        std::fprintf(stderr, "fontc: %s\n", error.c_str());
        return 2;
    }
    FontSource font;
    if (!parseFontSource(text, font, error)) {
        std::fprintf(stderr, "%s: %s\n", sourceName, error.c_str());
        return 2;
    }
    std::vector<uint8_t> bytes = packFont(font);
    if (check) {
        std::string existing;
        // An unreadable FONT counts as a failed check and gives 1, whereas an unreadable SOURCE
        // gives 2.
        if (!readFile(fontName, COMPILED_FONT_LIMIT, existing, error)) {
            std::fprintf(stderr, "fontc: %s\n", error.c_str());
            return 1;
        }
        // The sizes are compared first, so memcmp runs only on equal lengths and cannot read past
        // the end of the shorter buffer.
        if (existing.size() != bytes.size() ||
            std::memcmp(existing.data(), bytes.data(), bytes.size()) != 0) {
            std::fprintf(stderr, "%s is not the compiled %s: run fontc %s %s\n", fontName,
                         sourceName, sourceName, fontName);
            return 1;
        }
        std::printf("%s matches %s (%zu bytes, %zu glyphs)\n", fontName, sourceName, bytes.size(),
                    font.glyphs.size());
        return 0;
    }
    // Opening truncates the file, so this waits until the source has parsed and packed; a bad
    // source leaves the old font untouched. Binary mode keeps 0x0A bytes from being translated on
    // platforms that do so.
    std::ofstream out(fontName, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open ends up here too, because the stream stays failed through the write.
    if (!out) {
        std::fprintf(stderr, "fontc: cannot write %s\n", fontName);
        return 2;
    }
    std::printf("%s: %zu bytes, %zu glyphs\n", fontName, bytes.size(), font.glyphs.size());
    return 0;
}
