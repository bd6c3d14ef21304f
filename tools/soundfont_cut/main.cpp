// SPDX-License-Identifier: GPL-2.0-or-later
// soundfont_cut IN.sf2 OUT.sf2: IN cut down to what the show's tune plays,
// for the web page's synthesizer (README.md).
#include "host/app/command_line.h"
#include "tools/common/read_file.h"
#include "tools/soundfont_cut/soundfont_cut.h"
#include "tools/soundfont_cut/tune_notes.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// Cuts one SoundFont down to the notes the tune plays and writes the result, all driven from main.
// The command line gives the two flags and a list of file names; help and version are answered
// first and need no files. Otherwise the input is read whole, cut in memory against tuneNotes(),
// and only then written, so an input that cannot be read or cut leaves the output path untouched.
// Failures past the command line arrive as exceptions and end in one message and exit code 1.
struct Options {
    bool help = false;
    bool version = false;
};

// Feeds both the parser and the option lines under --help, so an entry added here shows up in
// both.
const cli::Option<Options> OPTIONS[] = {
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Options::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Options::version)},
};

const char* const USAGE =
    "Usage: soundfont_cut IN.sf2 OUT.sf2\n"
    "Writes OUT.sf2: IN.sf2 with only what the show's tune plays, every note of it\n"
    "sounding as it does with IN.sf2.\n\n";

// The file written under a temporary name and renamed when whole, so a
// failed run leaves no half-written font for the build to take.
void writeWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The stream buffers, so a full disk may show only at the flush; its state also carries a
        // failure of the write before. The block around it closes the file ahead of the rename.
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        throw std::runtime_error("cannot rename " + temporary + " to " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    std::vector<std::string> files;
    std::string error;
    // The file count matters only without --help and --version; an empty error then stands for a
    // wrong count.
    if (!cli::parse<Options>(OPTIONS, argc, argv, options, files, error) ||
        (!options.help && !options.version && files.size() != 2)) {
        std::fprintf(stderr, "soundfont_cut: %s (see soundfont_cut --help)\n",
                     error.empty() ? "wants IN.sf2 and OUT.sf2" : error.c_str());
        return 64;
    }
    if (options.help) {
        std::printf("%s%s", USAGE, cli::optionLines<Options>(OPTIONS).c_str());
        return 0;
    }
    if (options.version) {
        std::printf("soundfont_cut %s\n", SHOW_VERSION);
        return 0;
    }
    try {
        // A SoundFont's sizes are 32-bit: 4 GiB at the most.
        constexpr std::size_t SOUNDFONT_LIMIT = std::size_t{4} << 30;
        std::string file;
        std::string reason;
        if (!readFile(files[0], SOUNDFONT_LIMIT, file, reason)) {
            throw std::runtime_error(reason);
        }
        const SoundfontCut cut =
            cutSoundfont(std::vector<uint8_t>(file.begin(), file.end()), tuneNotes());
        writeWhole(files[1], cut.bytes);
        std::printf("%s: %zu presets, %zu instruments, %zu samples, %zu bytes\n", files[1].c_str(),
                    cut.presets, cut.instruments, cut.samples, cut.bytes.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soundfont_cut: %s\n", e.what());
        return 1;
    }
}
