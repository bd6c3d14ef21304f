// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/raw_frame_files.h"

namespace host::capture {

namespace {
// Sixteen pictures a system call.
constexpr std::size_t FRAMES_BUFFER_BYTES = 16 * picture::FRAME_BYTES;
} // namespace

RawFrameFiles::RawFrameFiles(const files::OutputFolder& folder)
    : frames_(folder, "frames.raw", FRAMES_BUFFER_BYTES), palettes_(folder, "palettes.raw") {}

// Each call adds one record to both files, so record n of one belongs with record n of the other.
void RawFrameFiles::frame(const picture::FrameRecord& record) {
    frames_.write(record.picture.data(), record.picture.size());
    palettes_.write(record.palette.data(), record.palette.size());
}

void RawFrameFiles::close() {
    frames_.close();
    palettes_.close();
}

// After close() both files are already on disk here; otherwise palettes.raw would be flushed only
// after frames.raw had its name.
void RawFrameFiles::publish() {
    frames_.publish();
    palettes_.publish();
}

} // namespace host::capture
