// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/png_file.h"

#include "host/files/atomic_file.h"
#include "host/files/output_error.h"
#include "host/picture/dac_colours.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace host::picture {

namespace {

// What the callbacks need, reached through libpng's pointers.
struct Encoding {
    // Borrowed from encodePng()'s caller, so it has to stay valid until encode() returns.
    const PngWrite* write;
    // Stays 0 unless writeBytes() saw a write fail; encodePng() goes by this to choose between the
    // system's reason and libpng's.
    int writeErrno = 0;
    // A plain array, because a std::string would own memory while libpng's long jump passes over
    // the frames in between.
    char message[200] = {};
};

// libpng's default handler would print "libpng error: ..." and jump; ours
// keeps the reason and jumps back to encode() without a word.
[[noreturn]] void keepError(png_structp png, png_const_charp message) {
    auto* e = static_cast<Encoding*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", message);
    // The 1 is what setjmp() in encode() then returns, which sends it into its clean-up branch.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void writeBytes(png_structp png, png_bytep bytes, png_size_t count) {
    auto* e = static_cast<Encoding*>(png_get_io_ptr(png));
    // Cleared first, so that a value left by some earlier call can't pass for the reason of this
    // failure.
    errno = 0;
    if (!(*e->write)(bytes, count)) {
        e->writeErrno = errno != 0 ? errno : EIO;
        // Doesn't return: it goes through keepError() back to encode(). The text is stored too,
        // but a nonzero writeErrno takes precedence over it.
        png_error(png, "write error");
    }
}

// Given to libpng in place of a null pointer, for which it would install its own stdio flush and
// treat the Encoding as a FILE.
void flushNothing(png_structp) {}

int colourType(PngImage::Format format) {
    switch (format) {
    case PngImage::Format::Gray8:
        return PNG_COLOR_TYPE_GRAY;
    case PngImage::Format::Indexed8:
        return PNG_COLOR_TYPE_PALETTE;
    // Argb32 belongs here as well as Rgb24: encode() repacks its words to three bytes a pixel, so
    // no alpha reaches the file.
    default:
        return PNG_COLOR_TYPE_RGB;
    }
}

// Plain C use of libpng: nothing with a destructor lives across its long
// jump; row is the caller's, big enough for a row of RGB.
bool encode(const PngImage& image, Encoding& e, uint8_t* row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, keepError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test for both failures: info is also null when png is, and libpng's destroy call accepts
    // a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(e.message, sizeof e.message, "out of memory");
        return false;
    }
    // Any libpng error below resumes here with a nonzero value. png and info are not assigned
    // after this point, so both still hold what has to be freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &e, writeBytes, flushNothing);
    if (image.compressionLevel >= 0) {
        png_set_compression_level(png, image.compressionLevel);
    }
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 colourType(image.format), PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    if (image.format == PngImage::Format::Indexed8) {
        for (int i = 0; i < 256; ++i) {
            palette[i].red = dacLevelTo8Bit(image.dac[3 * i]);
            palette[i].green = dacLevelTo8Bit(image.dac[3 * i + 1]);
            palette[i].blue = dacLevelTo8Bit(image.dac[3 * i + 2]);
        }
        // Has to come before png_write_info(), which writes the palette ahead of the first row.
        png_set_PLTE(png, info, palette, 256);
    }
    png_write_info(png, info);
    const auto* pixels = static_cast<const uint8_t*>(image.pixels);
    for (int y = 0; y < image.height; ++y) {
        // Rows are rowBytes apart, which may be more than the pixels fill. The cast comes before
        // the multiplication, so the offset is not worked out in int.
        const uint8_t* from = pixels + std::size_t(y) * image.rowBytes;
        if (image.format == PngImage::Format::Argb32) {
            const auto* argb = reinterpret_cast<const uint32_t*>(from);
            for (int x = 0; x < image.width; ++x) {
                // Shifts work on the word's value, so the host's byte order doesn't matter:
                // 0xFF112233 gives 11, 22, 33 and the top byte is dropped.
                row[3 * x] = uint8_t(argb[x] >> 16);
                row[3 * x + 1] = uint8_t(argb[x] >> 8);
                row[3 * x + 2] = uint8_t(argb[x]);
            }
            png_write_row(png, row);
        } else {
            png_write_row(png, const_cast<png_bytep>(from));
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool encodePng(const PngImage& image, const PngWrite& write, std::string& error) {
    if (image.width <= 0 || image.height <= 0 || image.pixels == nullptr ||
        (image.format == PngImage::Format::Indexed8 && image.dac == nullptr)) {
        error = "nothing to write";
        return false;
    }
    // Owned here and not in encode(), so that its destructor runs normally after a long jump has
    // ended there.
    std::vector<uint8_t> row(std::size_t(image.width) * 3);
    Encoding e{&write};
    if (!encode(image, e, row.data())) {
        error = e.writeErrno != 0 ? std::strerror(e.writeErrno) : e.message;
        return false;
    }
    return true;
}

bool writePng(std::FILE* file, const PngImage& image, std::string& error) {
    return encodePng(
        image,
        [file](const uint8_t* bytes, std::size_t count) {
            // A short count is a failure. Success means only that stdio took the bytes; an error
            // may still appear when the caller flushes.
            return std::fwrite(bytes, 1, count, file) == count;
        },
        error);
}

bool writePng(int fd, const PngImage& image, std::string& error) {
    return encodePng(
        image,
        [fd](const uint8_t* bytes, std::size_t count) {
            // write() may take only part: if 600 of 1000 bytes go out, the loop comes round for
            // the other 400.
            while (count > 0) {
                const ssize_t n = ::write(fd, bytes, count);
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n <= 0) {
                    if (n == 0) {
                        // A return of 0 sets no errno, so one is supplied; writeBytes() would
                        // otherwise report EIO.
                        errno = ENOSPC;
                    }
                    return false;
                }
                bytes += n;
                count -= static_cast<std::size_t>(n);
            }
            return true;
        },
        error);
}

bool writePng(files::AtomicFile& file, const PngImage& image, std::string& error) {
    std::string fileError; // the file's own line, kept out of libpng's frames
    const bool encoded = encodePng(
        image,
        [&file, &fileError](const uint8_t* bytes, std::size_t count) {
            // The exception is turned into false here, since it must not unwind through libpng's C
            // frames.
            try {
                file.write(bytes, count);
                return true;
            } catch (const files::OutputError& e) {
                fileError = e.what();
                errno = EIO;
                return false;
            }
        },
        error);
    if (!encoded) {
        // The file's own line is used as it is; other reasons get the path in front, as in "cannot
        // write a.png: nothing to write".
        error =
            !fileError.empty() ? fileError : "cannot write " + file.path().string() + ": " + error;
    }
    return encoded;
}

bool savePng(const std::filesystem::path& path, const PngImage& image, std::string& error) {
    try {
        // A bare name such as "a.png" has no parent path, so the current folder stands in for it.
        const files::OutputFolder folder(path.has_parent_path() ? path.parent_path() : ".",
                                         "write into");
        files::AtomicFile file(folder, path.filename().string());
        // Leaving before publish() means an incomplete picture is never put in place of path.
        if (!writePng(file, image, error)) {
            return false;
        }
        file.publish();
        return true;
    } catch (const files::OutputError& e) {
        error = e.what();
        return false;
    }
}

} // namespace host::picture
