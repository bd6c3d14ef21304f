// SPDX-License-Identifier: GPL-2.0-or-later
// The containers --video can write: those that hold H.264 video with AAC
// sound, chosen by the file's extension (any case), MP4 when it has none.
#pragma once

#include <filesystem>

namespace host::app {

// ffmpeg's name for the container of file, or nullptr if --video cannot
// write a file of that extension.
const char* videoMuxer(const std::filesystem::path& file);

// The extensions, for messages: ".mp4, .m4v, .mov or .mkv".
const char* videoExtensions();

} // namespace host::app
