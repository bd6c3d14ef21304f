// SPDX-License-Identifier: GPL-2.0-or-later
// fontsheet DATA_DIR OUT_DIR
//
// Renders the font with the show's own text code: a sheet of every glyph with
// its code, the three scroller pages, the title, the greetings lines and the
// letter-drop symbols, as PNG images with the show's colours and the 4:3
// picture of mode 13h (each screen 640 x 480).
#include "host/app/command_line.h"
#include "host/picture/dac_colours.h"
#include "host/picture/png_file.h"
#include "platform/machine.h"
#include "raster/filters.h"
#include "raster/layer.h"
#include "raster/palette.h"
#include "show/show.h"
#include "text/glyph_sprite.h"
#include "text/text_sprite.h"
#include "text/vector_font.h"
#include "tools/fontsheet/show_texts.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 64;
constexpr int EXIT_CANNOT_WRITE = 73;

using Screen = std::vector<uint8_t>; // 320 x 200 colour indices
struct Rgb {
    uint8_t r, g, b;
};
using Palette = std::vector<Rgb>; // 256 entries

// A screen as a monitor shows it, 4:3: at size 2, 640 x 480.
struct TileSize {
    int width, height;
};
constexpr TileSize FULL_SIZE{640, 480};
constexpr TileSize HALF_SIZE{320, 240};

// The show's layer palette, 6-bit levels widened to 8 bits.
Palette layerColours() {
    buildLayerPalette();
    Palette p(256);
    for (int i = 0; i < 256; ++i) {
        const RgbEntry e = layerPalette[i];
        p[i] = Rgb{host::picture::dacLevelTo8Bit(e.red), host::picture::dacLevelTo8Bit(e.green),
                   host::picture::dacLevelTo8Bit(e.blue)};
    }
    return p;
}

// Screens laid out in a grid, each stretched to the 4:3 tile size.
bool writePng(const std::string& name, const std::vector<Screen>& screens, int columns,
              const Palette& palette, TileSize tile = FULL_SIZE) {
    const int rows = static_cast<int>((screens.size() + columns - 1) / columns);
    const int width = columns * tile.width;
    const int height = rows * tile.height;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::vector<uint8_t> pixels(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        const int sourceY = (y % tile.height) * 200 / tile.height;
        uint8_t* row = &pixels[y * rowBytes];
        for (int x = 0; x < width; ++x) {
            const std::size_t index = static_cast<std::size_t>(y / tile.height) * columns +
                                      static_cast<std::size_t>(x / tile.width);
            const int sourceX = (x % tile.width) * 320 / tile.width;
            const uint8_t c = index < screens.size() ? screens[index][sourceY * 320 + sourceX] : 0;
            row[x * 3] = palette[c].r;
            row[x * 3 + 1] = palette[c].g;
            row[x * 3 + 2] = palette[c].b;
        }
    }
    host::picture::PngImage image;
    image.format = host::picture::PngImage::Format::Rgb24;
    image.width = width;
    image.height = height;
    image.pixels = pixels.data();
    image.rowBytes = rowBytes;
    image.compressionLevel = 9;
    std::string error;
    if (!host::picture::savePng(name, image, error)) {
        std::fprintf(stderr, "fontsheet: %s\n", error.c_str());
        return false;
    }
    return true;
}

FixedPoint fixedPoint(double x, double y) {
    return FixedPoint{static_cast<Fixed>(x * 65536), static_cast<Fixed>(y * 65536)};
}

// What the screen shows: textLayer over a black background.
Screen composed() {
    std::vector<uint8_t> video(LAYER_BYTES, 0);
    composeLayers(LayerRef{video.data(), 0}, textLayer, backLayer);
    return Screen(video.begin(), video.begin() + 64000);
}

void drawGlyphAt(uint8_t code, FixedPoint position, FixedPoint scale) {
    GlyphSprite sprite{};
    setGlyph(code, position, scale, sprite);
    drawGlyph(sprite);
}

// The title as it stands after the flight, glowing through its hold frames.
Screen titleScreen() {
    clearLayer(textLayer, 0);
    FixedPoint position;
    centreText(show_texts::TITLE, show_texts::TITLE_SCALE, position);
    TextSprite sprite{};
    setText(show_texts::TITLE, position, show_texts::TITLE_SCALE, sprite);
    for (int frame = 0; frame < 20; ++frame) {
        for (int k = 0; k < sprite.length; ++k) {
            drawGlyph(sprite.glyphs[k]);
        }
        decayBlur(textLayer);
    }
    return composed();
}

// A greetings line at its place, after its flight.
Screen greetingScreen(const char* line) {
    clearLayer(textLayer, 0);
    FixedPoint position;
    centreText(line, show_texts::GREETING_SCALE, position);
    position.y = show_texts::GREETING_Y;
    TextSprite sprite{};
    setText(line, position, show_texts::GREETING_SCALE, sprite);
    for (int frame = 0; frame < 20; ++frame) {
        for (int k = 0; k < sprite.length; ++k) {
            drawGlyph(sprite.glyphs[k]);
        }
        decayBlur(textLayer);
    }
    return composed();
}

// A symbol in the fourth frame of its fall, from scale 25 down, its earlier
// outlines fading behind it.
Screen letterScreen(uint8_t code) {
    clearLayer(textLayer, 0);
    const char one[2] = {static_cast<char>(code), 0};
    for (int wait = 40; wait >= 37; --wait) {
        const Fixed s = 16384000 / (50 - wait);
        FixedPoint position;
        centreText(one, FixedPoint{s, s}, position);
        drawGlyphAt(code, position, FixedPoint{s, s});
        decayBlur(textLayer);
    }
    return composed();
}

// Every glyph in code order, 18 to a screen, each with its code under it.
// Value 16 marks a glyph, 1 its label; the sheet palette colours them.
std::vector<Screen> sheetScreens() {
    std::vector<uint8_t> codes;
    for (int c = 0; c < 256; ++c) {
        if (fontGlyph(font, static_cast<uint8_t>(c)) != nullptr) {
            codes.push_back(static_cast<uint8_t>(c));
        }
    }
    std::vector<Screen> screens;
    std::vector<uint8_t> labels(LAYER_BYTES, 0);
    const LayerRef glyphs = textLayer;
    constexpr int perRow = 6;
    constexpr int perScreen = 18;
    for (std::size_t first = 0; first < codes.size(); first += perScreen) {
        clearLayer(glyphs, 0);
        std::fill(labels.begin(), labels.end(), 0);
        for (std::size_t i = first; i < std::min(codes.size(), first + perScreen); ++i) {
            const int slot = static_cast<int>(i - first);
            const double cellX = (slot % perRow) * (320.0 / perRow);
            const double cellY = (slot / perRow) * (200.0 / 3);
            const uint8_t code = codes[i];
            const int advance = fontGlyph(font, code)[1];
            // Glyphs at 5 pixels per unit, centred in their cell by advance.
            const double glyphX = cellX + (320.0 / perRow - advance * 5.0) / 2;
            textLayer = glyphs;
            drawGlyphAt(code, fixedPoint(glyphX, cellY + 6), fixedPoint(5.0, 5.0));
            char label[8];
            std::snprintf(label, sizeof label, "%02Xh", code);
            textLayer = LayerRef{labels.data(), 0};
            const FixedPoint labelScale = fixedPoint(1.75, 1.75);
            double x = cellX + (320.0 / perRow - 3 * 4 * 1.75) / 2;
            for (const char* p = label; *p != 0; ++p) {
                drawGlyphAt(static_cast<uint8_t>(*p), fixedPoint(x, cellY + 50), labelScale);
                x += fontGlyph(font, static_cast<uint8_t>(*p))[1] * 1.75;
            }
        }
        textLayer = glyphs;
        Screen s(64000);
        for (int o = 0; o < 64000; ++o) {
            s[o] = glyphs.layer[o] != 0 ? 16 : (labels[o] != 0 ? 1 : 0);
        }
        screens.push_back(s);
    }
    return screens;
}

Palette sheetColours() {
    Palette p(256, Rgb{16, 16, 24});
    p[16] = Rgb{255, 236, 200};
    p[1] = Rgb{110, 150, 200};
    return p;
}

} // namespace

struct Args {
    bool help = false;
    bool version = false;
};

const cli::Option<Args> OPTIONS[] = {
    {"--help", "-h", nullptr, "print this help and exit", cli::flag(&Args::help)},
    {"--version", nullptr, nullptr, "print the version and exit", cli::flag(&Args::version)},
};

const char* const USAGE =
    "Usage: fontsheet DATA_DIR OUT_DIR\n"
    "Renders the font sheet and the show's texts, read with DATA_DIR/8x8.fnt,\n"
    "as PNG images into OUT_DIR (made if missing).\n\n";

int main(int argc, char** argv) {
    Args args;
    std::vector<std::string> folders;
    std::string error;
    if (!cli::parse<Args>(OPTIONS, argc, argv, args, folders, error)) {
        std::fprintf(stderr, "fontsheet: %s (see fontsheet --help)\n", error.c_str());
        return EXIT_USAGE;
    }
    if (args.help) {
        std::printf("%s%s", USAGE, cli::optionLines<Args>(OPTIONS).c_str());
        return 0;
    }
    if (args.version) {
        std::printf("fontsheet %s\n", SHOW_VERSION);
        return 0;
    }
    if (folders.size() != 2) {
        std::fprintf(stderr, "fontsheet: wants DATA_DIR and OUT_DIR (see fontsheet --help)\n");
        return EXIT_USAGE;
    }
    std::error_code failed;
    const std::filesystem::path out = std::filesystem::absolute(folders[1], failed);
    if (!failed) {
        std::filesystem::create_directories(out, failed);
    }
    if (failed) {
        std::fprintf(stderr, "fontsheet: cannot make the folder %s: %s\n", folders[1].c_str(),
                     failed.message().c_str());
        return EXIT_CANNOT_WRITE;
    }

    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    // The show reads its font by name from its current directory.
    machine.files().setDirectory(folders[0]);
    resetShow();
    setGraphicsMode();
    std::vector<uint8_t> text(LAYER_BYTES, 0);
    std::vector<uint8_t> back(LAYER_BYTES, 0);
    textLayer = LayerRef{text.data(), 0};
    backLayer = LayerRef{back.data(), 0};
    if (loadFont(font, "8x8.fnt") != 0) {
        std::fprintf(stderr, "fontsheet: cannot load %s/8x8.fnt\n", folders[0].c_str());
        return 1;
    }

    const Palette show = layerColours();
    bool ok = writePng((out / "font-sheet.png").string(), sheetScreens(), 1, sheetColours());
    int page = 1;
    for (const std::string& text : show_texts::scrollerPages()) {
        drawTextBlock(text.c_str(), show_texts::PAGE_POSITION, show_texts::PAGE_SCALE,
                      show_texts::PAGE_REPEATS);
        const std::string name = "page-" + std::to_string(page++) + ".png";
        ok = writePng((out / name).string(), {composed()}, 1, show) && ok;
    }
    ok = writePng((out / "title.png").string(), {titleScreen()}, 1, show) && ok;
    std::vector<Screen> greetings;
    const std::vector<std::string> lines = show_texts::greetingLines();
    // The heading, the first name, and the two closing lines (the last entry
    // is the width test, not a line of the show).
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, lines.size() - 3, lines.size() - 2}) {
        greetings.push_back(greetingScreen(lines[i].c_str()));
    }
    ok = writePng((out / "greetings.png").string(), greetings, 2, show) && ok;
    std::vector<Screen> letters;
    for (uint8_t code : show_texts::letterDropCodes()) {
        letters.push_back(letterScreen(code));
    }
    ok = writePng((out / "letter-drop.png").string(), letters, 4, show, HALF_SIZE) && ok;
    freeFont(font);
    if (!ok) {
        std::fprintf(stderr, "fontsheet: could not write the images into %s\n", out.c_str());
        return EXIT_CANNOT_WRITE;
    }
    return 0;
}
