// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/capture_publish.h"

#include "host/capture/writers/png_frames.h"
#include "host/files/output_error.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace host::capture {

namespace {

// Decides which names in a folder belong to a capture, and swaps the old capture there for a new
// one. The check and the removal both work from captureEntries(), which filters the folder through
// isCaptureFileName(), so a file under another name is left alone. publishCapture() makes the
// check itself before its first removal.
constexpr std::array<std::string_view, 7> FIXED_NAMES = {
    "frames.raw", "palettes.raw", "capture.json", "audio.wav", "midi.wav", "opl.vgm", "midi.mid"};

bool isPngName(std::string_view name) {
    constexpr std::string_view PREFIX = "frame-";
    constexpr std::string_view SUFFIX = ".png";
    // Six digits are the least, not the exact number: frame-000123.png and frame-1234567.png pass,
    // frame-12345.png does not. The length test also keeps the subtraction below from wrapping.
    if (name.size() < PREFIX.size() + 6 + SUFFIX.size() || !name.starts_with(PREFIX) ||
        !name.ends_with(SUFFIX)) {
        return false;
    }
    const std::string_view digits =
        name.substr(PREFIX.size(), name.size() - PREFIX.size() - SUFFIX.size());
    for (const char c : digits) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The names in the folder that a capture uses.
std::vector<std::string> captureEntries(const files::OutputFolder& folder) {
    // A descriptor of its own, so reading the entries moves nothing shared.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the DIR owns fd and closedir() closes it; on failure fd is still ours to close.
    std::unique_ptr<DIR, DirCloser> dir(fd >= 0 ? ::fdopendir(fd) : nullptr);
    if (!dir) {
        // Saved first, as close() may change errno.
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        files::throwFileError("read the capture folder", folder.path().string(), error);
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir.get())) {
        if (isCaptureFileName(e->d_name)) {
            names.emplace_back(e->d_name);
        }
    }
    return names;
}

} // namespace

bool isCaptureFileName(const std::string& name) {
    for (const std::string_view fixed : FIXED_NAMES) {
        if (name == fixed) {
            return true;
        }
    }
    return isPngName(name);
}

void checkCaptureNames(const files::OutputFolder& folder) {
    for (const std::string& name : captureEntries(folder)) {
        struct stat st {};
        // A symbolic link to a folder is judged as the link, which a rename can replace.
        if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode)) {
            files::throwFileError("replace", folder.shown(name), EISDIR);
        }
    }
}

void publishCapture(const files::OutputFolder& folder, const std::vector<files::AtomicFile*>& files,
                    PngFrames* png, files::AtomicFile& json) {
    checkCaptureNames(folder);
    folder.remove(json.name());
    // The list is complete before the first removal, so no entry goes while the folder is being
    // read.
    for (const std::string& name : captureEntries(folder)) {
        folder.remove(name);
    }
    for (files::AtomicFile* file : files) {
        file->publish();
    }
    if (png != nullptr) {
        png->publish();
    }
    json.publish();
    folder.sync();
}

} // namespace host::capture
