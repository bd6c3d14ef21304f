// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/png_frames.h"

#include "host/files/output_error.h"
#include "host/picture/png_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace host::capture {

namespace {

// One 320x200 indexed picture with its palette into fd, which is closed;
// throws files::OutputError naming shownPath.
void writeFramePng(int fd, const std::string& shownPath, const picture::FrameRecord& record) {
    picture::PngImage image;
    image.format = picture::PngImage::Format::Indexed8;
    image.width = int(picture::FRAME_WIDTH);
    image.height = int(picture::FRAME_HEIGHT);
    image.pixels = record.picture.data();
    image.rowBytes = picture::FRAME_WIDTH;
    image.dac = record.palette.data();
    // Through a buffer: libpng hands its bytes over a few at a time.
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        files::throwFileError("create", shownPath, error);
    }
    std::string reason;
    const bool written = picture::writePng(file, image, reason);
    errno = 0;
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    const int flushError = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(file) == 0;
    if (!written) {
        throw files::OutputError("cannot write " + shownPath + ": " + reason);
    }
    if (!flushed || !closed) {
        files::throwFileError("write", shownPath, flushError);
    }
}

} // namespace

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
    writeFramePng(fd, shown, record);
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
