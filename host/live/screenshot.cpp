// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/screenshot.h"

#include "host/capture/writers/png_frames.h"
#include "host/live/pictures_folder.h"
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/frame_record.h"
#include "host/picture/png_file.h"
#include "host/picture/sharp_scaler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace host::live {

namespace {

constexpr int MOST_TRIES = 1000;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A new file, never one that is there already; errno says why not.
File createNew(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
    }
    return File(f);
}

// Writes with write and closes; false with the reason.
template <typename Write>
bool fill(File file, const std::filesystem::path& path, Write write, std::string& error) {
    std::string why;
    const bool encoded = write(file.get(), why);
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    const int reason = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!encoded || !flushed || !closed) {
        error = "cannot write " + path.string() + ": " +
                (encoded ? std::string(std::strerror(reason != 0 ? reason : EIO)) : why);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

bool writeScreenshot(const std::filesystem::path& folder, const std::string& stamp,
                     const uint8_t* memory, const std::array<uint8_t, 768>& dac, int width,
                     int height, Look look, ScreenshotFiles& files, std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = "cannot make the folder " + folder.string() + ": " + made.message();
        return false;
    }
    const std::string size =
        std::to_string(width) + "x" + std::to_string(height) + (look == Look::Crt ? "-crt" : "");
    File frameFile, shownFile;
    for (int n = 1; n <= MOST_TRIES && !shownFile; ++n) {
        const std::string base = "show-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
        files.frame = folder / (base + ".png");
        files.shown = folder / (base + "-" + size + ".png");
        frameFile = createNew(files.frame);
        if (!frameFile) {
            if (errno == EEXIST) {
                continue;
            }
            error = "cannot create " + files.frame.string() + ": " + std::strerror(errno);
            return false;
        }
        shownFile = createNew(files.shown);
        if (!shownFile) {
            const int reason = errno;
            frameFile.reset();
            ::unlink(files.frame.c_str());
            if (reason != EEXIST) {
                error = "cannot create " + files.shown.string() + ": " + std::strerror(reason);
                return false;
            }
        }
    }
    if (!shownFile) {
        error = "every name for it is taken in " + folder.string();
        return false;
    }

    picture::FrameRecord record{};
    std::copy(memory, memory + picture::FRAME_BYTES, record.picture.begin());
    std::copy(dac.begin(), dac.end(), record.palette.begin());
    const bool frameWritten = fill(
        std::move(frameFile), files.frame,
        [&](FILE* f, std::string& why) { return capture::writeIndexedPng(f, record, why); }, error);

    std::vector<uint32_t> pixels(std::size_t(width) * std::size_t(height));
    const std::array<uint32_t, 256> colours = picture::dacColours(dac);
    if (look == Look::Crt) {
        picture::CrtLook crt;
        crt.resize(width, height);
        crt.render(memory, colours, pixels.data(), width);
    } else {
        picture::SharpScaler sharp;
        sharp.resize(width, height);
        sharp.scale(memory, colours, pixels.data(), width);
    }
    const bool shownWritten = fill(
        std::move(shownFile), files.shown,
        [&](FILE* f, std::string& why) {
            return picture::writeRgbPng(f, pixels.data(), width, height, width, why);
        },
        error);
    if (!frameWritten || !shownWritten) {
        ::unlink(files.frame.c_str());
        ::unlink(files.shown.c_str());
        return false;
    }
    return true;
}

void Screenshots::take(const uint8_t* memory, const std::array<uint8_t, 768>& dac, int width,
                       int height, Look look) {
    std::vector<uint8_t> picture(memory, memory + picture::FRAME_BYTES);
    const std::string stamp = timeStamp();
    writers_.emplace_back([picture = std::move(picture), dac, width, height, look, stamp] {
        const std::filesystem::path folder = picturesFolder();
        ScreenshotFiles files;
        std::string error;
        if (folder.empty()) {
            std::fprintf(stderr, "show: no screenshot: no home folder to keep it in\n");
        } else if (writeScreenshot(folder, stamp, picture.data(), dac, width, height, look, files,
                                   error)) {
            std::fprintf(stderr, "show: screenshot %s and %s\n", files.frame.c_str(),
                         files.shown.c_str());
        } else {
            std::fprintf(stderr, "show: no screenshot: %s\n", error.c_str());
        }
    });
}

Screenshots::~Screenshots() {
    for (std::thread& writer : writers_) {
        writer.join();
    }
}

} // namespace host::live
