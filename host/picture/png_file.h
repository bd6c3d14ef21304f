// SPDX-License-Identifier: GPL-2.0-or-later
// The one PNG writer, for every picture the hosts and the tools make: a
// frame in its own palette, rows of RGB or ARGB pixels, or grey levels.
// libpng never prints and never jumps out: a failure comes back as one line,
// the system's reason when the bytes could not be written ("No space left on
// device"), libpng's own otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace host::files {
class AtomicFile;
}

namespace host::picture {

struct PngImage {
    enum class Format : uint8_t {
        Gray8,    // a byte a pixel
        Rgb24,    // R, G, B
        Argb32,   // a 32-bit word a pixel, written as its R, G and B
        Indexed8, // a byte a pixel through dac
    };
    Format format = Format::Rgb24;
    int width = 0;
    int height = 0;
    const void* pixels = nullptr;
    std::size_t rowBytes = 0; // from one row's start to the next's
    // Indexed8: the DAC's 256 entries, R G B at 6 bits (dac_colours.h).
    const uint8_t* dac = nullptr;
    int compressionLevel = -1; // zlib's 0 to 9; -1 its default
};

// Takes the encoded bytes; false, with errno set, when they cannot be written.
using PngWrite = std::function<bool(const uint8_t* bytes, std::size_t count)>;

// Encodes image; false and a one-line reason.
bool encodePng(const PngImage& image, const PngWrite& write, std::string& error);
// Into an open file, which the caller flushes and closes.
bool writePng(std::FILE* file, const PngImage& image, std::string& error);
// Into a descriptor, which the caller closes.
bool writePng(int fd, const PngImage& image, std::string& error);
// Into a file that is published whole (files/atomic_file.h); the caller
// closes and publishes it.
bool writePng(files::AtomicFile& file, const PngImage& image, std::string& error);
// As the file path, whole or not at all: written to a temporary beside it,
// put on disk and renamed over path. false and a one-line reason that names
// path.
bool savePng(const std::filesystem::path& path, const PngImage& image, std::string& error);

} // namespace host::picture
