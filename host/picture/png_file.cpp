// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/png_file.h"

#include <png.h>

#include <vector>

namespace host::picture {

namespace {

struct PngMessage {
    char text[200];
};

void keepPngError(png_structp png, png_const_charp message) {
    auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(kept->text, sizeof kept->text, "%s", message);
}

void ignorePngWarning(png_structp, png_const_charp) {}

// Plain C use of libpng: nothing with a destructor lives across its long jump.
bool encode(FILE* file, const uint32_t* pixels, int width, int height, int pitchPixels,
            uint8_t* row, PngMessage& message) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, keepPngError, ignorePngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message.text, sizeof message.text, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* from = pixels + std::ptrdiff_t(y) * pitchPixels;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(from[x] >> 16);
            row[3 * x + 1] = uint8_t(from[x] >> 8);
            row[3 * x + 2] = uint8_t(from[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writeRgbPng(FILE* file, const uint32_t* pixels, int width, int height, int pitchPixels,
                 std::string& error) {
    std::vector<uint8_t> row(std::size_t(width) * 3);
    PngMessage message{};
    if (!encode(file, pixels, width, height, pitchPixels, row.data(), message)) {
        error = message.text;
        return false;
    }
    return true;
}

} // namespace host::picture
