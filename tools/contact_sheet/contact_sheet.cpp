// SPDX-License-Identifier: GPL-2.0-or-later
// Lays chosen frames of a capture out as one PNG: a grid of pictures, each
// shown through its own palette and stretched to 4:3 as a monitor shows
// mode 13h.
//
//   contact_sheet CAPTURE_DIR OUT.png [--columns N] FRAME...

#include "host/app/command_line.h"
#include "host/files/output_error.h"
#include "host/picture/dac_colours.h"
#include "host/picture/png_file.h"
#include "tools/common/capture_record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Each run goes through three stages: parse turns the arguments into Options, main sizes one Sheet
// for the whole grid and has placeFrame fill it cell by cell, then writePng saves it. Pixels and
// palette come from two files read at the same record index. The sheet is written only after every
// frame has been placed, so an unreadable frame ends the run before any saving starts. Failures
// travel as exceptions, and main alone turns them into messages and exit codes.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr int SHOWN_HEIGHT = 240; // 4:3
constexpr int GAP = 4;
// One byte per pixel, a palette index: 64,000 bytes, the record size of frames.raw.
constexpr std::size_t FRAME_BYTES = WIDTH * HEIGHT;
constexpr std::size_t PALETTE_BYTES = 768;

struct Options {
    std::string captureDir;
    std::string output;
    int columns = 4;
    std::vector<long> frames;
    bool help = false;
    bool version = false;
};

const cli::Option<Options> OPTIONS[] = {
    {"--columns", nullptr, "N", "pictures a row (default 4)",
     cli::number(&Options::columns, "--columns", 1, 64)},
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Options::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Options::version)},
};

const char* const USAGE =
    "Usage: contact_sheet CAPTURE_DIR OUT.png [--columns N] FRAME...\n"
    "Lays the given frames of a capture out as one PNG, each through its own palette\n"
    "and stretched to 4:3.\n\n";

// A bad command line: one line, exit 64.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// strtol stops at the first character it can't use, so "12x" leaves end on the x and is refused.
// Empty text needs its own test, because there end already points at the terminator.
long parseNumber(const std::string& text, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0) {
        throw UsageError(std::string("bad ") + what + " \"" + text + "\"");
    }
    return value;
}

Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    std::string error;
    if (!cli::parse<Options>(OPTIONS, argc, argv, options, positional, error)) {
        throw UsageError(error);
    }
    // Returns before the positional arguments are counted, so --help works alone.
    if (options.help || options.version) {
        return options;
    }
    // At least one frame must remain after the two paths; main divides by a column count that
    // would otherwise be 0.
    if (positional.size() < 3) {
        throw UsageError("wants CAPTURE_DIR, OUT.png and at least one FRAME");
    }
    options.captureDir = positional[0];
    options.output = positional[1];
    for (std::size_t i = 2; i < positional.size(); ++i) {
        options.frames.push_back(parseNumber(positional[i], "frame number"));
    }
    return options;
}

// rgb holds three bytes per pixel, rows from the top without padding.
struct Sheet {
    int width;
    int height;
    std::vector<uint8_t> rgb;
};

// Nothing is clipped: the caller must leave room for 320 x 240 pixels at left, top.
void placeFrame(Sheet& sheet, int left, int top, const std::vector<uint8_t>& pixels,
                const std::vector<uint8_t>& palette) {
    for (int y = 0; y < SHOWN_HEIGHT; ++y) {
        // Five source rows fill six shown ones: y 0 to 5 read rows 0, 0, 1, 2, 3, 4, and y 239
        // reads row 199.
        const int sourceRow = y * HEIGHT / SHOWN_HEIGHT;
        uint8_t* out = &sheet.rgb[(static_cast<std::size_t>(top + y) * sheet.width + left) * 3];
        for (int x = 0; x < WIDTH; ++x) {
            // An index of 255 starts at byte 765, so its three levels still end inside the
            // 768-byte palette.
            const uint8_t* entry = &palette[pixels[sourceRow * WIDTH + x] * 3];
            for (int c = 0; c < 3; ++c) {
                *out++ = host::picture::dacLevelTo8Bit(entry[c]);
            }
        }
    }
}

void writePng(const Sheet& sheet, const std::string& path) {
    host::picture::PngImage image;
    image.format = host::picture::PngImage::Format::Rgb24;
    image.width = sheet.width;
    image.height = sheet.height;
    // Only a pointer is handed over, so the sheet must outlive the save.
    image.pixels = sheet.rgb.data();
    image.rowBytes = static_cast<std::size_t>(sheet.width) * 3;
    std::string error;
    if (!host::picture::savePng(path, image, error)) {
        throw host::files::OutputError(error);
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
            std::printf("contact_sheet %s\n", SHOW_VERSION);
            return 0;
        }
        const int count = static_cast<int>(options.frames.size());
        // Fewer frames than columns give a narrower sheet, not empty cells on the right.
        const int columns = std::min(options.columns, count);
        // Rounds up: 5 frames in 4 columns make (5 + 3) / 4 = 2 rows.
        const int rows = (count + columns - 1) / columns;
        // One gap more than there are pictures, so the outer edges get one too: 4 columns and 2
        // rows make 1300 x 492.
        Sheet sheet{
            columns * WIDTH + (columns + 1) * GAP, rows * SHOWN_HEIGHT + (rows + 1) * GAP, {}};
        // Dark grey stays visible in the gaps and in unfilled cells of the last row.
        sheet.rgb.assign(static_cast<std::size_t>(sheet.width) * sheet.height * 3, 0x20);
        for (int i = 0; i < count; ++i) {
            const long frame = options.frames[i];
            const auto pixels = readRecord(options.captureDir + "/frames.raw", FRAME_BYTES, frame);
            const auto palette =
                readRecord(options.captureDir + "/palettes.raw", PALETTE_BYTES, frame);
            // With 4 columns, i = 5 is column 1 of row 1, placed at left 328 and top 248.
            placeFrame(sheet, GAP + (i % columns) * (WIDTH + GAP),
                       GAP + (i / columns) * (SHOWN_HEIGHT + GAP), pixels, palette);
        }
        writePng(sheet, options.output);
        return 0;
    } catch (const UsageError& e) {
        // This handler must stand before the std::exception one, which would also catch a
        // UsageError and return 1.
        std::fprintf(stderr, "contact_sheet: %s (see contact_sheet --help)\n", e.what());
        return 64;
    } catch (const host::files::OutputError& e) {
        std::fprintf(stderr, "contact_sheet: %s\n", e.what());
        return 73; // the sheet could not be written
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contact_sheet: %s\n", e.what());
        return 1;
    }
}
