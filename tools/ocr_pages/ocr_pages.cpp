// SPDX-License-Identifier: GPL-2.0-or-later
// ocr_pages CAPTURE_DIR OUT_DIR [--min-accuracy PERCENT] [--threshold LEVEL]
//
// Reads the show's texts back from a capture with an OCR engine that has never
// seen the font: for each warp scroller page (and the title) it takes a frame
// from the held part of the scene, cuts the text layer out of the composed
// pixels (the high nibble), stretches it to the 4:3 picture a monitor shows,
// runs tesseract on it and compares the reading with the text the scene draws.
// It writes, per picture, NAME-frame.png (the frame in the show's colours),
// NAME-ocr.png (what tesseract reads), NAME.txt (its reading) and prints the
// character accuracy of each. With --min-accuracy it exits 1 when any page
// reads worse than that (the title, 13 letters at a tall scale, is reported).
#include "host/app/command_line.h"
#include "host/picture/dac_colours.h"
#include "host/picture/png_file.h"
#include "raster/palette.h"
#include "tools/common/capture_record.h"
#include "tools/fontsheet/show_texts.h"
#include "tools/ocr_pages/text_accuracy.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr std::size_t FRAME_BYTES = WIDTH * HEIGHT;
constexpr std::size_t PALETTE_BYTES = 768;
// The 4:3 picture at four times the width: 1280 x 960.
constexpr int OUT_WIDTH = 1280;
constexpr int OUT_HEIGHT = 960;

// The opening: reveal 65, settle 101, 15 frames per title letter, hold 20,
// spin 90. The title stands finished in the last hold frame.
constexpr long OPENING_FRAMES = 65 + 101 + 13 * 15 + 20 + 90;
constexpr long TITLE_FRAME = 65 + 101 + 13 * 15 + 20 - 1;

struct Options {
    std::string captureDir;
    std::string outDir;
    int minAccuracy = -1; // percent; negative: report only
    int threshold = 0;    // 0: the glow's levels as grey; else text where level >= it
    bool help = false;
    bool version = false;
};

const cli::Option<Options> OPTIONS[] = {
    {"--min-accuracy", nullptr, "PERCENT", "exit 1 when a page reads worse than this",
     cli::number(&Options::minAccuracy, "--min-accuracy", 0, 100)},
    {"--threshold", nullptr, "LEVEL",
     "read the text layer as black from this level up (1-15), not as grey",
     cli::number(&Options::threshold, "--threshold", 1, 15)},
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Options::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Options::version)},
};

const char* const USAGE =
    "Usage: ocr_pages CAPTURE_DIR OUT_DIR [OPTION]...\n"
    "Reads the title and the pages of a capture back with tesseract and prints each\n"
    "one's character accuracy. Exit status: 0 done, 1 a page below --min-accuracy,\n"
    "2 nothing measured (no capture, no tesseract), 64 a bad command line.\n\n";

// A bad command line: one line, exit 64.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Picture {
    std::string name;
    long frame;
    std::string reference;
    bool judged; // held to --min-accuracy (the pages); the title is reported only
};

Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    std::string error;
    if (!cli::parse<Options>(OPTIONS, argc, argv, options, positional, error)) {
        throw UsageError(error);
    }
    if (!options.help && !options.version && positional.size() != 2) {
        throw UsageError("wants CAPTURE_DIR and OUT_DIR");
    }
    if (positional.size() == 2) {
        options.captureDir = positional[0];
        options.outDir = positional[1];
    }
    return options;
}

// The pictures to read: the title in its last hold frame, then each page in
// the middle of its scene, between the fade-in and the fade to black.
std::vector<Picture> pictures() {
    std::vector<Picture> list{{"title", TITLE_FRAME, ocr::pageReference(show_texts::TITLE), false}};
    long start = OPENING_FRAMES;
    const auto pages = show_texts::scrollerPages();
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const long frames = warpScenes[k].frames;
        list.push_back({"page-" + std::to_string(k + 1), start + frames / 2,
                        ocr::pageReference(pages[k]), true});
        start += frames + 1;
    }
    return list;
}

// The frame must be shown through the full layer palette, not a fade.
void checkHeld(const std::vector<uint8_t>& palette, long frame) {
    buildLayerPalette();
    for (int i = 0; i < 256; ++i) {
        const RgbEntry e = layerPalette[i];
        if (palette[i * 3] != e.red || palette[i * 3 + 1] != e.green ||
            palette[i * 3 + 2] != e.blue) {
            throw std::runtime_error("frame " + std::to_string(frame) +
                                     " is not shown in the full palette; not a held frame");
        }
    }
}

// Grey or RGB rows of OUT_WIDTH x OUT_HEIGHT, each pixel from the frame's
// pixel under it (nearest).
void writePng(const std::string& path, int channels,
              const std::function<void(int, int, uint8_t*)>& pixel) {
    const std::size_t rowBytes = static_cast<std::size_t>(OUT_WIDTH) * channels;
    std::vector<uint8_t> pixels(rowBytes * OUT_HEIGHT);
    for (int y = 0; y < OUT_HEIGHT; ++y) {
        const int sourceY = y * HEIGHT / OUT_HEIGHT;
        for (int x = 0; x < OUT_WIDTH; ++x) {
            pixel(x * WIDTH / OUT_WIDTH, sourceY,
                  &pixels[y * rowBytes + static_cast<std::size_t>(x) * channels]);
        }
    }
    host::picture::PngImage image;
    image.format = channels == 1 ? host::picture::PngImage::Format::Gray8
                                 : host::picture::PngImage::Format::Rgb24;
    image.width = OUT_WIDTH;
    image.height = OUT_HEIGHT;
    image.pixels = pixels.data();
    image.rowBytes = rowBytes;
    std::string error;
    if (!host::picture::savePng(path, image, error)) {
        throw std::runtime_error(error);
    }
}

// Runs tesseract on the image; its reading lands in OUTBASE.txt, its chatter
// in OUTBASE.log. One thread, so that a run is the same under any load.
std::string readWithTesseract(const std::string& image, const std::string& outBase) {
    std::vector<std::string> args{"tesseract", image, outBase, "--psm", "6", "-l", "eng"};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStrings{"OMP_THREAD_LIMIT=1"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "OMP_THREAD_LIMIT=", 17) != 0) {
            envStrings.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = outBase + ".log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, "tesseract", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error(std::string("cannot run tesseract (") + std::strerror(spawned) +
                                 "); install tesseract-ocr");
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("tesseract failed on " + image + ", see " + log);
    }
    std::ifstream in(outBase + ".txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void printLines(const char* label, const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string shown;
        for (char c : line) {
            shown += ocr::isWildcard(c) ? '#' : c;
        }
        std::printf("    %s %s\n", label, shown.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        if (options.help) {
            std::printf("%s%s", USAGE, cli::optionLines<Options>(OPTIONS).c_str());
            return 0;
        }
        if (options.version) {
            std::printf("ocr_pages %s\n", SHOW_VERSION);
            return 0;
        }
        std::filesystem::create_directories(options.outDir);
        bool allPass = true;
        bool header = false;
        for (const Picture& p : pictures()) {
            const auto pixels =
                readRecord(options.captureDir + "/frames.raw", FRAME_BYTES, p.frame);
            const auto palette =
                readRecord(options.captureDir + "/palettes.raw", PALETTE_BYTES, p.frame);
            checkHeld(palette, p.frame);
            const std::string base = options.outDir + "/" + p.name;
            writePng(base + "-frame.png", 3, [&](int x, int y, uint8_t* out) {
                const uint8_t* entry = &palette[pixels[y * WIDTH + x] * 3];
                for (int c = 0; c < 3; ++c) {
                    out[c] = host::picture::dacLevelTo8Bit(entry[c]);
                }
            });
            // Dark text on white, as OCR engines expect it.
            writePng(base + "-ocr.png", 1, [&](int x, int y, uint8_t* out) {
                const int level = pixels[y * WIDTH + x] >> 4;
                if (options.threshold > 0) {
                    *out = level >= options.threshold ? 0 : 255;
                } else {
                    *out = static_cast<uint8_t>(255 - level * 17);
                }
            });
            const std::string reading =
                ocr::normalisedReading(readWithTesseract(base + "-ocr.png", base));
            const int edits = ocr::editDistance(p.reference, reading);
            const double accuracy = 100.0 * ocr::characterAccuracy(p.reference, reading);
            int letters = 0;
            for (char c : p.reference) {
                letters += ocr::isWildcard(c) ? 0 : 1;
            }
            const bool pass =
                !p.judged || options.minAccuracy < 0 || accuracy >= options.minAccuracy;
            allPass = allPass && pass;
            if (!header) {
                std::printf("%-8s %6s %6s %6s %9s\n", "picture", "frame", "chars", "edits",
                            "accuracy");
                header = true;
            }
            std::printf("%-8s %6ld %6d %6d %8.1f%%%s\n", p.name.c_str(), p.frame, letters, edits,
                        accuracy, pass ? "" : "  below the minimum");
            if (edits > 0) {
                printLines("text", p.reference);
                printLines("read", reading);
            }
        }
        return allPass ? 0 : 1;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ocr_pages: %s (see ocr_pages --help)\n", e.what());
        return 64;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ocr_pages: %s\n", e.what());
        return 2;
    }
}
