// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/video_container.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace host::app {

namespace {

// Looks up a file's lower-cased extension in a small table that gives the muxer name.
struct Container {
    const char* extension;
    const char* muxer;
};

constexpr Container CONTAINERS[] = {
    {"", "mp4"}, {".mp4", "mp4"}, {".m4v", "mp4"}, {".mov", "mov"}, {".mkv", "matroska"}};

} // namespace

const char* videoMuxer(const std::filesystem::path& file) {
    // The dot is kept: "show.MKV" becomes ".mkv" and finds "matroska". A file named just ".mp4"
    // has no extension and matches the empty entry.
    std::string extension = file.filename().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Container& c : CONTAINERS) {
        if (extension == c.extension) {
            return c.muxer;
        }
    }
    return nullptr;
}

// Written out apart from CONTAINERS, so a change to the table needs one here.
const char* videoExtensions() {
    return ".mp4, .m4v, .mov or .mkv";
}

} // namespace host::app
