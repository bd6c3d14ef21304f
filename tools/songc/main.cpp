// SPDX-License-Identifier: GPL-2.0-or-later
// songc: compiles the show's tune from its notation into the song data block,
// checking the song rules and the tune's shape on the way. See README.md.
#include "host/app/command_line.h"
#include "tools/common/read_file.h"
#include "tools/songc/song_compiler.h"
#include "tools/songc/song_rules.h"
#include "tools/songc/song_source.h"
#include "tools/songc/song_writer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns the command line into one of four jobs on a song: report on it, write its two source
// files, compare those files with a fresh compile, or write the raw block. Options are answered
// first, then the command and its word count are checked, and only then is the song read. All four
// jobs go through build, which must succeed before anything is written or compared. Errors go to
// the error stream, results to standard output.
constexpr int EXIT_BROKEN_SONG = 1;
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_IO = 74;
// Counts printed lines, so a run of equal diagnostics uses up one of the 40.
constexpr std::size_t MOST_DIAGNOSTICS = 40;

const char* const USAGE =
    "Usage: songc check SONG          check the song, print the report\n"
    "       songc generate SONG DIR   write DIR/song_data.h and DIR/song_data.cpp\n"
    "       songc verify SONG DIR     check, and that DIR holds SONG's song data\n"
    "       songc binary SONG FILE    write the song data block's bytes to FILE\n"
    "\n";

struct Args {
    bool help = false;
    bool version = false;
};

const cli::Option<Args> OPTIONS[] = {
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Args::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Args::version)},
};

bool writeFile(const std::string& path, const std::string& text) {
    // Binary mode keeps the bytes as they are; text mode may turn one newline byte of a song block
    // into two.
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a late failure such as a full disk is in the stream's state
    // when it is tested. A failed open shows there too.
    out.close();
    return static_cast<bool>(out);
}

void print(const std::string& file, const std::vector<songc::Diagnostic>& diagnostics) {
    // A rolled note breaks a rule once per stroke: say so once, with a count.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < diagnostics.size() && shown < MOST_DIAGNOSTICS; ++shown) {
        const songc::Diagnostic& d = diagnostics[i];
        std::size_t same = 1;
        // Only neighbours with the same line and message join: five in a row print once with "(5
        // times)", while the same message further on prints again.
        while (i + same < diagnostics.size() && diagnostics[i + same].line == d.line &&
               diagnostics[i + same].message == d.message) {
            ++same;
        }
        std::cerr << file;
        if (d.line > 0) {
            std::cerr << ':' << d.line;
        }
        std::cerr << ": " << d.message;
        if (same > 1) {
            std::cerr << " (" << same << " times)";
        }
        std::cerr << '\n';
        i += same;
    }
    if (shown == MOST_DIAGNOSTICS) {
        std::cerr << file << ": and more\n";
    }
}

// Parses, compiles and checks; prints what is wrong.
bool build(const std::string& path, songc::CompiledSong& song, std::string& report) {
    std::string text;
    std::string error;
    if (!readFile(path, SOURCE_TEXT_LIMIT, text, error)) {
        std::cerr << "songc: " << error << '\n';
        return false;
    }
    std::vector<songc::Diagnostic> diagnostics;
    songc::SongSource source;
    // Each step needs what the one before filled in, so the chain stops at the first that fails;
    // the diagnostics gathered up to there are still printed.
    const bool ok = songc::parseSong(text, path, source, diagnostics) &&
                    songc::compileSong(source, song, diagnostics) &&
                    songc::checkSong(song, diagnostics, report);
    print(path, diagnostics);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Args args;
    std::vector<std::string> words;
    std::string error;
    if (!cli::parse<Args>(OPTIONS, argc, argv, args, words, error)) {
        std::cerr << "songc: " << error << " (see songc --help)\n";
        return EXIT_USAGE;
    }
    if (args.help) {
        std::cout << USAGE << cli::optionLines<Args>(OPTIONS);
        return 0;
    }
    if (args.version) {
        std::cout << "songc " << SHOW_VERSION << '\n';
        return 0;
    }
    const std::string command = words.empty() ? "" : words[0];
    const bool known =
        command == "check" || command == "generate" || command == "verify" || command == "binary";
    if (!known) {
        std::cerr << "songc: "
                  << (command.empty() ? "no command" : "unknown command \"" + command + "\"")
                  << ": check, generate, verify or binary (see songc --help)\n";
        return EXIT_USAGE;
    }
    // The count includes the command itself: check SONG is 2 words, the others add a target.
    const std::size_t wanted = command == "check" ? 2 : 3;
    if (words.size() != wanted) {
        std::cerr << "songc: " << command << " wants "
                  << (wanted == 2 ? "SONG" : "SONG and a target") << " (see songc --help)\n";
        return EXIT_USAGE;
    }
    const std::string path = words[1];

    songc::CompiledSong song;
    std::string report;
    if (!build(path, song, report)) {
        return EXIT_BROKEN_SONG;
    }
    if (command == "check") {
        std::cout << report;
        return 0;
    }
    const std::string target = words[2];
    if (command == "binary") {
        // A string carries its length, so zero bytes in the block reach the file like any others.
        const std::string bytes(song.bytes.begin(), song.bytes.end());
        if (!writeFile(target, bytes)) {
            std::cerr << "songc: cannot write " << target << '\n';
            return EXIT_IO;
        }
        std::cout << target << ": " << song.bytes.size() << " bytes\n";
        return 0;
    }
    // generate and verify share these two texts, so verify compares against exactly what generate
    // would write.
    const std::string header = songc::songDataHeader(song);
    const std::string source = songc::songDataSource(song);
    const std::string headerPath = target + "/song_data.h";
    const std::string sourcePath = target + "/song_data.cpp";
    if (command == "generate") {
        if (!writeFile(headerPath, header) || !writeFile(sourcePath, source)) {
            std::cerr << "songc: cannot write " << target << "/song_data.*\n";
            return EXIT_IO;
        }
        std::cout << report;
        return 0;
    }
    std::string oldHeader;
    std::string oldSource;
    // A file that cannot be read counts as out of date, like one that differs by a single byte;
    // the read error itself is not printed.
    if (!readFile(headerPath, SOURCE_TEXT_LIMIT, oldHeader, error) ||
        !readFile(sourcePath, SOURCE_TEXT_LIMIT, oldSource, error) || oldHeader != header ||
        oldSource != source) {
        std::cerr << headerPath << ": the song data is not " << path
                  << " compiled; regenerate it: cmake --build build --target song_data\n";
        return EXIT_BROKEN_SONG;
    }
    std::cout << report;
    return 0;
}
