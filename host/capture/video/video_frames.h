// SPDX-License-Identifier: GPL-2.0-or-later
// The capture's frames read back from frames.raw and palettes.raw, one after
// another, and turned into the video's pictures: RGB rows at 320N x 240N,
// each pixel N wide and each picture row repeated evenly, or the CRT look
// at that size. A frame shown for several video frames is converted once.
#pragma once

#include "host/files/atomic_file.h"
#include "host/picture/crt_look.h"

#include <cstdint>
#include <vector>

namespace host::capture {

class VideoFrames {
  public:
    VideoFrames(const files::AtomicFile& frames, const files::AtomicFile& palettes, uint32_t scale,
                bool crt);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // The picture of capture frame n (-1: black, before the first), which
    // is n or later than the frame asked for before; throws files::OutputError.
    const std::vector<uint8_t>& rgbOf(int64_t n);

  private:
    void convert();

    const files::AtomicFile& frames_;
    const files::AtomicFile& palettes_;
    uint32_t scale_;
    bool crt_;
    uint32_t width_;
    uint32_t height_;
    uint64_t offset_ = 0; // records read so far
    int64_t loaded_ = -1;
    bool converted_ = false;
    std::vector<uint8_t> picture_;
    std::vector<uint8_t> palette_;
    std::vector<uint8_t> rgb_;
    picture::CrtLook look_;
    std::vector<uint32_t> argb_;
};

} // namespace host::capture
