// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/screenshot.h"

#include "host/app/outside_text.h"
#include "host/files/atomic_file.h"
#include "host/files/output_error.h"
#include "host/files/output_folder.h"
#include "host/live/pictures_folder.h"
#include "host/picture/crt_look.h"
#include "host/picture/dac_colours.h"
#include "host/picture/png_file.h"
#include "host/picture/screen_shape.h"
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

// Bounds the search for a free pair of names: the plain one first, then the suffixes -2 to -1000.
constexpr int MOST_TRIES = 1000;

// Local time to the second, so two shots within one second get the same stamp and are told apart
// by the number writeScreenshot adds.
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
    // Each side is widened before the multiplication, so the product is not worked out in int.
    // Both must be positive: a negative one would become a huge size.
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
    picture::PngImage frameImage;
    frameImage.format = picture::PngImage::Format::Indexed8;
    frameImage.width = picture::PICTURE_WIDTH;
    frameImage.height = picture::PICTURE_HEIGHT;
    // The two images only point at their pixels and palette, so memory, dac and pixels must stay
    // alive and unchanged until both writePng calls are done.
    frameImage.pixels = memory;
    frameImage.rowBytes = picture::FRAME_WIDTH;
    frameImage.dac = dac.data();
    picture::PngImage shownImage;
    shownImage.format = picture::PngImage::Format::Argb32;
    shownImage.width = width;
    shownImage.height = height;
    shownImage.pixels = pixels.data();
    // In bytes, where the scalers above take their row length in pixels: a width of 960 gives
    // 3840.
    shownImage.rowBytes = std::size_t(width) * sizeof(uint32_t);

    // A 960 by 720 window with the CRT look gives 960x720-crt.
    const std::string size =
        std::to_string(width) + "x" + std::to_string(height) + (look == Look::Crt ? "-crt" : "");
    const std::string first = "show-" + stamp;
    try {
        // Both written whole under temporaries, then given the first pair of
        // names of which neither is taken: a file is never overwritten, and
        // one cut short by a kill is never left under a name.
        const files::OutputFolder dir(folder, "write into");
        files::AtomicFile frameFile(dir, first + ".png");
        files::AtomicFile shownFile(dir, first + "-" + size + ".png");
        // If either picture fails, this leaves before any final name has been linked, with the
        // reason in error.
        if (!picture::writePng(frameFile, frameImage, error) ||
            !picture::writePng(shownFile, shownImage, error)) {
            return false;
        }
        for (int n = 1; n <= MOST_TRIES; ++n) {
            const std::string base = n > 1 ? first + "-" + std::to_string(n) : first;
            const std::string frameName = base + ".png";
            const std::string shownName = base + "-" + size + ".png";
            if (!frameFile.linkAs(frameName)) {
                continue;
            }
            // The pair must share one number. If only the second name is taken, the frame's new
            // link is removed again and both move on, say from the plain names to -2.
            if (!shownFile.linkAs(shownName)) {
                dir.remove(frameName);
                continue;
            }
            files.frame = folder / frameName;
            files.shown = folder / shownName;
            dir.sync();
            return true;
        }
        error = "every name for it is taken in " + folder.string();
        return false;
    } catch (const files::OutputError& e) {
        error = e.what();
        return false;
    }
}

void Screenshots::take(const uint8_t* memory, const std::array<uint8_t, 768>& dac, int width,
                       int height, Look look) {
    {
        std::lock_guard lock(mutex_);
        // The shot being written still stands in the queue, so it counts towards the limit too.
        if (shots_.size() >= MOST_WAITING) {
            app::tell("show: no screenshot: the ones before it are still being written");
            return;
        }
        // The stamp is taken now, so the name tells when the picture was taken, however long it
        // waits. memory must hold at least FRAME_BYTES.
        shots_.push_back(Shot{std::vector<uint8_t>(memory, memory + picture::FRAME_BYTES), dac,
                              width, height, look, timeStamp()});
    }
    waiting_.notify_one();
    // writer_ is looked at without the lock, so take() must be called from one thread at a time.
    // Notifying before the thread exists loses nothing, as it checks the queue before it sleeps.
    if (!writer_.joinable()) {
        writer_ = std::thread([this] { writeShots(); });
    }
}

void Screenshots::writeShots() {
    std::unique_lock lock(mutex_);
    for (;;) {
        waiting_.wait(lock, [this] { return ending_ || !shots_.empty(); });
        if (shots_.empty()) {
            return; // ending, and nothing left to write
        }
        // Only the contents move out; the emptied entry keeps its place at the front. take() only
        // adds at the back, so the pop_front below removes this same entry.
        const Shot shot = std::move(shots_.front());
        // Rendering and disk work run without the lock, so take() can queue another shot
        // meanwhile.
        lock.unlock();
        std::string error;
        const std::filesystem::path folder = picturesFolder(error);
        ScreenshotFiles files;
        if (folder.empty()) {
            app::tell("show: no screenshot: " +
                      (error.empty() ? "no home folder to keep it in" : error));
        } else if (writeScreenshot(folder, shot.stamp, shot.picture.data(), shot.dac, shot.width,
                                   shot.height, shot.look, files, error)) {
            app::tell("show: screenshot " + files.frame.string() + " and " + files.shown.string());
        } else {
            app::tell("show: no screenshot: " + error);
        }
        lock.lock();
        shots_.pop_front(); // counted as waiting until written
    }
}

Screenshots::~Screenshots() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the change cannot fall between the writer's check of its
        // condition and its sleep, where the wake-up would be missed.
        ending_ = true;
    }
    waiting_.notify_one();
    // Without a shot there was never a thread to join. Otherwise this waits until the queue is
    // empty, as writeShots() returns only then.
    if (writer_.joinable()) {
        writer_.join();
    }
}

} // namespace host::live
