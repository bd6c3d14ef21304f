// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/png_frames.h"

#include "host/files/output_error.h"
#include "host/picture/dac_colours.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

namespace host::capture {

namespace {

struct PngMessage {
    char text[200];
};

// libpng reports errors by a long jump back into encodeIndexedPng; keep the
// reason for the exception thrown there.
void keepPngError(png_structp png, png_const_charp message) {
    auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
    std::snprintf(kept->text, sizeof kept->text, "%s", message);
}

void ignorePngWarning(png_structp, png_const_charp) {}

// Plain C use of libpng: nothing with a destructor lives across the jump.
bool encodeIndexedPng(FILE* file, const picture::FrameRecord& record, PngMessage& message) {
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
    png_set_IHDR(png, info, picture::FRAME_WIDTH, picture::FRAME_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) {
        palette[i].red = picture::dacLevelTo8Bit(record.palette[3 * i]);
        palette[i].green = picture::dacLevelTo8Bit(record.palette[3 * i + 1]);
        palette[i].blue = picture::dacLevelTo8Bit(record.palette[3 * i + 2]);
    }
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    for (uint32_t y = 0; y < picture::FRAME_HEIGHT; ++y) {
        png_write_row(png, record.picture.data() + y * picture::FRAME_WIDTH);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writeIndexedPng(FILE* file, const picture::FrameRecord& record, std::string& error) {
    PngMessage message{};
    if (!encodeIndexedPng(file, record, message)) {
        error = message.text;
        return false;
    }
    return true;
}

void writeIndexedPng(int fd, const std::string& shownPath, const picture::FrameRecord& record) {
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        files::throwFileError("create", shownPath, error);
    }
    PngMessage message{};
    const bool encoded = encodeIndexedPng(file, record, message);
    const int error = errno;
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        const int reason = errno != 0 ? errno : error;
        files::throwFileError("write", shownPath, reason != 0 ? reason : EIO);
    }
    if (!encoded) {
        throw files::OutputError("cannot write " + shownPath + ": " + message.text);
    }
}

PngFrames::PngFrames(const files::OutputFolder& folder)
    : folder_(folder), token_(files::OutputFolder::randomToken()) {}

PngFrames::~PngFrames() {
    if (!published_) {
        for (uint32_t i = 0; i < written_; ++i) {
            folder_.remove(temporary(i));
        }
    }
}

std::string PngFrames::fileName(uint32_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06u.png", index);
    return name;
}

std::string PngFrames::temporary(uint32_t index) const {
    return "." + fileName(index) + "." + token_ + ".part";
}

void PngFrames::frame(const picture::FrameRecord& record) {
    const std::string shown = folder_.shown(fileName(record.index));
    const int fd = ::openat(folder_.fd(), temporary(record.index).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        files::throwFileError("create", shown, errno);
    }
    // Counted once it exists: a half-written temporary is removed with the rest.
    ++written_;
    writeIndexedPng(fd, shown, record);
}

void PngFrames::close() {
    // One flush of the whole file system instead of one per picture.
    if (::syncfs(folder_.fd()) != 0) {
        files::throwFileError("write", folder_.path().string(), errno);
    }
}

void PngFrames::publish() {
    for (uint32_t i = 0; i < written_; ++i) {
        folder_.rename(temporary(i), fileName(i));
    }
    published_ = true;
}

} // namespace host::capture
