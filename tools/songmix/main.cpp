// SPDX-License-Identifier: GPL-2.0-or-later
// songmix: plays a tune through the show's player and FM emulator, the whole
// mix and each track alone, and prints its figures against their goals. See
// README.md.
#include "host/app/command_line.h"
#include "host/capture/writers/wav_writer.h"
#include "host/sound/midi_synth.h"
#include "tools/common/read_file.h"
#include "tools/songc/song_compiler.h"
#include "tools/songc/song_rules.h"
#include "tools/songc/song_source.h"
#include "tools/songmix/midi_render.h"
#include "tools/songmix/mix_report.h"
#include "tools/songmix/scene_starts.h"
#include "tools/songmix/song_render.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the whole measurement in one pass from main, stopping with its own exit status at the first
// step that fails. The song is read, compiled and checked, then the show is played to learn its
// times, whose end tick sets how long the FM and MIDI renders last. The channel masks taken from
// the compiled song are shared by both renders, so their tracks line up. One MixFigures is created
// from the FM mix and added to by the MIDI and loop measurements before it is printed. Progress
// and errors go to stderr, which leaves stdout to the report.
constexpr int EXIT_MEASURED = 0;
constexpr int EXIT_BROKEN_SONG = 1;
// Returned only under --strict; without it a song that misses its goals still ends with 0.
constexpr int EXIT_GOALS_MISSED = 2;
// This and the next follow the sysexits convention for usage and input/output errors.
constexpr int EXIT_USAGE = 64;
constexpr int EXIT_IO = 74;

const char* const USAGE =
    "Usage: songmix [--strict] [--font FILE] [--soundfont FILE] [--wav DIR] SONG\n"
    "Plays SONG through the show's player, on the FM emulator and on the built-in\n"
    "synthesizer, the whole mix and each track alone, plays the show for its scene\n"
    "starts, and prints the figures against their goals.\n"
    "\n";

// What the command line sets. An empty font means that main looks for one itself, and an empty wav
// means that no file is written.
struct Args {
    bool help = false;
    bool version = false;
    bool strict = false;
    std::string font;
    std::string soundfont = host::sound::DEFAULT_SOUNDFONT;
    std::string wav;
};

// One table serves both the parser and the help text, so an option added here appears in both.
const cli::Option<Args> OPTIONS[] = {
    {"--strict", nullptr, nullptr,
     "exit 2 when a song rule is broken or a goal missed that the show's instruments allow",
     cli::flag(&Args::strict)},
    {"--font", nullptr, "FILE",
     "the show's font, to play the show (default data/8x8.fnt, else the source tree's)",
     cli::text(&Args::font, "--font")},
    {"--soundfont", nullptr, "FILE",
     "the SoundFont for the MIDI part, as show takes it (default: FluidR3_GM)",
     cli::text(&Args::soundfont, "--soundfont")},
    {"--wav", nullptr, "DIR", "also write the mix as DIR/audio.wav, as a capture does",
     cli::text(&Args::wav, "--wav")},
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Args::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Args::version)},
};

} // namespace

int main(int argc, char** argv) {
    Args args;
    std::vector<std::string> words;
    std::string error;
    if (!cli::parse<Args>(OPTIONS, argc, argv, args, words, error)) {
        std::cerr << "songmix: " << error << " (see songmix --help)\n";
        return EXIT_USAGE;
    }
    // Help and version come before the count of words, so they work without a SONG. Help wins when
    // both are given.
    if (args.help) {
        std::cout << USAGE << cli::optionLines<Args>(OPTIONS);
        return 0;
    }
    if (args.version) {
        std::cout << "songmix " << SHOW_VERSION << '\n';
        return 0;
    }
    if (words.size() != 1) {
        std::cerr << "songmix: " << (words.empty() ? "no SONG" : "one SONG only")
                  << " (see songmix --help)\n";
        return EXIT_USAGE;
    }
    const std::string songPath = words[0];

    std::string text;
    if (!readFile(songPath, SOURCE_TEXT_LIMIT, text, error)) {
        std::cerr << "songmix: " << error << '\n';
        return EXIT_IO;
    }
    std::string fontText;
    // --font comes first, then the file under the working directory, then the source tree's path
    // fixed at build time. A font named by --font has no fallback: if it cannot be read, the run
    // ends.
    const std::string fontPath = !args.font.empty() ? args.font
                                 : std::filesystem::is_regular_file("data/8x8.fnt")
                                     ? "data/8x8.fnt"
                                     : SONGMIX_SOURCE_DIR "/data/8x8.fnt";
    if (!readFile(fontPath, COMPILED_FONT_LIMIT, fontText, error)) {
        std::cerr << "songmix: " << error
                  << " (the show is played with this font to find its scene starts; see --font)\n";
        return EXIT_IO;
    }

    std::vector<songc::Diagnostic> diagnostics;
    songc::SongSource source;
    songc::CompiledSong song;
    std::string rules;
    // Compiling is tried only on a song that parsed. When either fails, the diagnostics are
    // printed and nothing is played.
    if (!songc::parseSong(text, songPath, source, diagnostics) ||
        !songc::compileSong(source, song, diagnostics)) {
        for (const songc::Diagnostic& d : diagnostics) {
            std::cerr << songPath << ':' << d.line << ": " << d.message << '\n';
        }
        return EXIT_BROKEN_SONG;
    }
    // A broken rule does not stop the run: the figures are still measured, and the result is held
    // for the report and for --strict at the end.
    const bool rulesKept = songc::checkSong(song, diagnostics, rules);
    for (const songc::Diagnostic& d : diagnostics) {
        std::cerr << songPath << ':' << d.line << ": " << d.message << '\n';
    }

    std::cerr << "songmix: playing the show for its scene starts\n";
    songmix::ShowTimes times;
    const std::vector<uint8_t> font(fontText.begin(), fontText.end());
    if (!songmix::showTimes(font, times, error)) {
        std::cerr << "songmix: the show did not run: " << error << '\n';
        return EXIT_IO;
    }
    std::cerr << "songmix: rendering the mix and each track alone\n";
    const std::vector<uint16_t> masks = songmix::trackChannelMasks(song.bytes);
    const songmix::SongRender render = songmix::renderSong(song.bytes, times.endTick, masks);
    if (!args.wav.empty()) {
        try {
            const host::files::OutputFolder folder(args.wav, "write to");
            host::capture::WavWriter wav(folder, render.rateHz);
            // The mix is interleaved stereo, so half its size is the number of frames.
            wav.samples(render.mix.data(), static_cast<uint32_t>(render.mix.size() / 2));
            wav.close();
            wav.publish();
        } catch (const std::exception& e) {
            std::cerr << "songmix: cannot write " << args.wav << "/audio.wav: " << e.what() << '\n';
            return EXIT_IO;
        }
    }
    // Creates the figures; measureMidi and measureLoop below add to the same object, so all three
    // must come before the report.
    songmix::MixFigures figures =
        songmix::measureMix(render, masks, times, songmix::leadChannel(source));
    std::cerr << "songmix: rendering the MIDI part and each track's alone\n";
    songmix::MidiRender midi;
    std::string reason;
    if (!songmix::renderMidi(song.bytes, times.endTick, masks, args.soundfont, midi, reason)) {
        std::cerr << "songmix: " << reason << '\n';
        return EXIT_IO;
    }
    songmix::measureMidi(midi, render, figures);
    // The mix alone once more, past the end of the pass, for the loop.
    const uint64_t pass = songmix::passTicks(song.bytes);
    std::cerr << "songmix: rendering the join of two passes\n";
    // Renders 240 ticks, four seconds, beyond the end of a pass, so that the start of the next one
    // is heard: a pass of 3600 ticks is played to 3840. The empty mask list asks for no tracks
    // alone.
    songmix::measureLoop(songmix::renderSong(song.bytes, pass + 4 * 60, {}, false), pass, figures);

    std::cout << songPath
              << (rulesKept ? ": keeps every song rule\n" : ": BREAKS song rules (songc check)\n");
    std::cout << songmix::mixReport(figures, times);
    // Both a broken song rule and a missed goal count, and the report has been printed by then.
    if (args.strict && (!rulesKept || !songmix::meetsGoals(figures))) {
        return EXIT_GOALS_MISSED;
    }
    return EXIT_MEASURED;
}
