// songmix: plays a tune through the show's player and FM emulator, the whole
// mix and each track alone, and prints its figures against their goals. See
// README.md.
#include "tools/songc/song_compiler.h"
#include "tools/songc/song_rules.h"
#include "tools/songc/song_source.h"
#include "tools/songmix/mix_report.h"
#include "tools/songmix/scene_starts.h"
#include "tools/songmix/song_render.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

constexpr int EXIT_MEASURED = 0;
constexpr int EXIT_BROKEN_SONG = 1;
constexpr int EXIT_GOALS_MISSED = 2;
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_IO = 74;

const char* const USAGE =
    "usage: songmix SONG [FONT]   measure SONG (default font: data/8x8.fnt)\n"
    "       songmix --strict SONG [FONT]   the same, exit 2 when a goal is missed\n";

bool readFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return static_cast<bool>(in) || in.eof();
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool strict = argc > 1 && std::string(argv[1]) == "--strict";
    first += strict;
    if (argc - first < 1 || argc - first > 2) {
        std::cerr << USAGE;
        return EXIT_USAGE;
    }
    const std::string songPath = argv[first];
    const std::string fontPath = argc - first == 2 ? argv[first + 1] : "data/8x8.fnt";

    std::string text;
    if (!readFile(songPath, text)) {
        std::cerr << "songmix: cannot read " << songPath << '\n';
        return EXIT_IO;
    }
    std::string fontText;
    if (!readFile(fontPath, fontText)) {
        std::cerr << "songmix: cannot read the font " << fontPath
                  << " (the show is played to find its scene starts)\n";
        return EXIT_IO;
    }

    std::vector<songc::Diagnostic> diagnostics;
    songc::SongSource source;
    songc::CompiledSong song;
    std::string rules;
    if (!songc::parseSong(text, songPath, source, diagnostics) ||
        !songc::compileSong(source, song, diagnostics)) {
        for (const songc::Diagnostic& d : diagnostics) {
            std::cerr << songPath << ':' << d.line << ": " << d.message << '\n';
        }
        return EXIT_BROKEN_SONG;
    }
    const bool rulesKept = songc::checkSong(song, diagnostics, rules);

    std::cerr << "songmix: playing the show for its scene starts\n";
    songmix::ShowTimes times;
    std::string error;
    const std::vector<uint8_t> font(fontText.begin(), fontText.end());
    if (!songmix::showTimes(font, times, error)) {
        std::cerr << "songmix: the show did not run: " << error << '\n';
        return EXIT_IO;
    }
    std::cerr << "songmix: rendering the mix and each track alone\n";
    const std::vector<uint16_t> masks = songmix::trackChannelMasks(song.bytes);
    const songmix::SongRender render = songmix::renderSong(song.bytes, times.endTick, masks);
    const songmix::MixFigures figures = songmix::measureMix(render, masks, times);

    std::cout << songPath
              << (rulesKept ? ": keeps every song rule\n" : ": BREAKS song rules (songc check)\n");
    std::cout << songmix::mixReport(figures, times);
    if (strict && (!rulesKept || !songmix::meetsGoals(figures))) {
        return EXIT_GOALS_MISSED;
    }
    return EXIT_MEASURED;
}
