// SPDX-License-Identifier: GPL-2.0-or-later
// Shows one frame of a capture before and after the CRT look, side by side:
// on the left as the window shows it sharp, on the right with --crt, both
// at the same window size; a part of the picture can be cut out to show the
// scanlines up close.
//
//   crt_picture CAPTURE_DIR OUT.png FRAME [--scale N] [--crop X,Y,W,H]

#include "host/app/command_line.h"
#include "host/files/output_error.h"
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/png_file.h"
#include "host/picture/screen_shape.h"
#include "host/picture/sharp_scaler.h"
#include "tools/common/capture_record.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace host::picture;

namespace {

// One captured frame is drawn twice into equally large buffers, by SharpScaler and by CrtLook, and
// the same rectangle is then copied out of both into a single sheet. The crop is given in picture
// coordinates and converted to output pixels only after scaling, so it selects from the finished
// images and doesn't change how they are rendered. run does all the work and reports trouble by
// throwing; main maps the exception type to an exit code.
constexpr int GAP = 8;

struct Options {
    int scale = 4;
    // Kept as text until run calls parseCrop; empty means the whole picture.
    std::string crop;
    bool help = false;
    bool version = false;
};

const cli::Option<Options> OPTIONS[] = {
    {"--scale", nullptr, "N", "the window as N x 320x240 (default 4)",
     cli::number(&Options::scale, "--scale", 2, 8)},
    {"--crop", nullptr, "X,Y,W,H", "only this part of the 320x200 picture",
     cli::text(&Options::crop, "--crop")},
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Options::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Options::version)},
};

const char* const USAGE = "Usage: crt_picture CAPTURE_DIR OUT.png FRAME [OPTION]...\n"
                          "Writes a frame of a capture sharp (left) and with the CRT look\n"
                          "(right) as one PNG.\n\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// In picture pixels, before scaling. The defaults cover everything.
struct Crop {
    int x = 0, y = 0, w = PICTURE_WIDTH, h = PICTURE_HEIGHT;
};

Crop parseCrop(const std::string& text) {
    Crop c;
    if (text.empty()) {
        return c;
    }
    // Catches text after the fourth number: "10,20,30,40x" makes sscanf return 5 instead of 4, and
    // too few numbers return less.
    char tail = 0;
    // The count is tested first, so the ranges are judged only when all four numbers were read. A
    // width or height of 0 is refused, which keeps the sheet from being empty.
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &c.x, &c.y, &c.w, &c.h, &tail) != 4 || c.x < 0 ||
        c.y < 0 || c.w < 1 || c.h < 1 || c.x + c.w > PICTURE_WIDTH || c.y + c.h > PICTURE_HEIGHT) {
        throw UsageError("--crop wants X,Y,W,H inside the 320x200 picture, not \"" + text + "\"");
    }
    return c;
}

int run(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    std::string error;
    if (!cli::parse<Options>(OPTIONS, argc, argv, options, positional, error)) {
        throw UsageError(error);
    }
    if (options.help) {
        std::printf("%s%s", USAGE, cli::optionLines<Options>(OPTIONS).c_str());
        return 0;
    }
    if (options.version) {
        std::printf("crt_picture %s\n", SHOW_VERSION);
        return 0;
    }
    if (positional.size() != 3) {
        throw UsageError("wants CAPTURE_DIR, OUT.png and FRAME");
    }
    char* end = nullptr;
    const long frame = std::strtol(positional[2].c_str(), &end, 10);
    // Refuses empty text, trailing characters and negative numbers, as a negative index would ask
    // for a place before the file's start.
    if (positional[2].empty() || *end != '\0' || frame < 0) {
        throw UsageError("bad frame number \"" + positional[2] + "\"");
    }
    // Checked before the capture is opened, so a bad crop is reported as a usage error even when
    // the files are missing.
    const Crop crop = parseCrop(options.crop);
    const std::vector<uint8_t> picture =
        readRecord(positional[0] + "/frames.raw", PICTURE_PIXELS, frame);
    const std::vector<uint8_t> palette =
        readRecord(positional[0] + "/palettes.raw", PALETTE_BYTES, frame);
    // dacColours is given a fixed array, so the record is copied over; the copy fits only while
    // PALETTE_BYTES is at most 768.
    std::array<uint8_t, 768> dac{};
    std::copy(palette.begin(), palette.end(), dac.begin());
    const std::array<uint32_t, 256> colours = dacColours(dac);

    const int width = SHAPE_WIDTH * options.scale;
    const int height = SHAPE_HEIGHT * options.scale;
    std::vector<uint32_t> sharp(std::size_t(width) * height);
    // The same size as sharp, so one index names the same spot in both.
    std::vector<uint32_t> crt(sharp.size());
    SharpScaler scaler;
    scaler.resize(width, height);
    scaler.scale(picture.data(), colours, sharp.data(), width);
    CrtLook look;
    look.resize(width, height);
    look.render(picture.data(), colours, crt.data(), width);

    // The crop in output pixels, the same part of both.
    const int left = crop.x * width / PICTURE_WIDTH;
    const int top = crop.y * height / PICTURE_HEIGHT;
    const int w = (crop.x + crop.w) * width / PICTURE_WIDTH - left;
    // Both edges are rounded down and then subtracted, so neighbouring crops meet without gap or
    // overlap. At 960 output rows, picture row 0 covers rows 0 to 3 and row 1 covers 4 to 8: 4
    // rows, then 5.
    const int h = (crop.y + crop.h) * height / PICTURE_HEIGHT - top;
    const int sheetWidth = 2 * w + GAP;
    // Starts as opaque black, which remains only in the GAP columns between the two cuts.
    std::vector<uint32_t> sheet(std::size_t(sheetWidth) * h, 0xFF000000u);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows in the source buffers are width pixels apart, while rows in the sheet are
            // sheetWidth apart; mixing them up would shear the picture.
            const std::size_t from = std::size_t(top + y) * width + std::size_t(left + x);
            sheet[std::size_t(y) * sheetWidth + x] = sharp[from];
            // The right half begins after the left cut and the gap, at column w + GAP.
            sheet[std::size_t(y) * sheetWidth + w + GAP + x] = crt[from];
        }
    }
    PngImage image;
    image.format = PngImage::Format::Argb32;
    image.width = sheetWidth;
    image.height = h;
    image.pixels = sheet.data();
    // Counted in bytes, four per pixel, not in pixels.
    image.rowBytes = std::size_t(sheetWidth) * sizeof(uint32_t);
    if (!savePng(positional[1], image, error)) {
        throw host::files::OutputError(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const UsageError& e) {
        // UsageError is a std::exception too, so its handler has to come first to give exit code
        // 64.
        std::fprintf(stderr, "crt_picture: %s (see crt_picture --help)\n", e.what());
        return 64;
    } catch (const host::files::OutputError& e) {
        std::fprintf(stderr, "crt_picture: %s\n", e.what());
        return 73; // the picture could not be written
    } catch (const std::exception& e) {
        // Failures from readRecord, such as a frame number past the end of the capture, arrive
        // here.
        std::fprintf(stderr, "crt_picture: %s\n", e.what());
        return 1;
    }
}
