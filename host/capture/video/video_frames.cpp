// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/video/video_frames.h"

#include "host/files/output_error.h"
#include "host/picture/dac_colours.h"
#include "host/picture/frame_record.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace host::capture {

namespace {

// Reads bytes at offset of a file written by this run.
void readAt(const files::AtomicFile& file, uint64_t offset, uint8_t* into, std::size_t bytes) {
    // pread may hand over fewer bytes than asked for, so the loop goes on from where it stopped
    // until the whole record is in. The offset is given with each call, so the descriptor's own
    // position is neither used nor moved.
    while (bytes > 0) {
        const ssize_t n = ::pread(file.fd(), into, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            files::throwFileError("read", file.path().string(), errno);
        }
        // Zero is the end of the file before the record was whole; without this check the loop
        // would never end, as bytes would stay the same.
        if (n == 0) {
            throw files::OutputError("cannot read " + file.path().string() + ": it ended early");
        }
        into += n;
        bytes -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
}

// One picture through its palette at 320 * scale by 240 * scale: each pixel
// scale wide, each video row showing the picture row it falls in.
void scaleFrame(const uint8_t* picture, const uint8_t* palette, uint32_t scale, uint8_t* out) {
    uint8_t rgb[256][3];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) {
            rgb[i][c] = picture::dacLevelTo8Bit(palette[3 * i + c]);
        }
    }
    const uint32_t height = 240 * scale;
    const std::size_t rowBytes = std::size_t{picture::FRAME_WIDTH} * scale * 3;
    // No source reaches FRAME_HEIGHT, so the first video row is drawn and the copy below never
    // reads from before out.
    uint32_t drawn = picture::FRAME_HEIGHT; // the picture row the last video row shows
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = out + y * rowBytes;
        // At scale 5 the height is 1200, so video rows 0 to 5 give source 0 and rows 6 to 11 give
        // 1: one drawn, five copied.
        const uint32_t source = y * picture::FRAME_HEIGHT / height;
        if (source == drawn) {
            std::copy(row - rowBytes, row, row);
            continue;
        }
        drawn = source;
        uint8_t* p = row;
        for (uint32_t x = 0; x < picture::FRAME_WIDTH; ++x) {
            const uint8_t* c = rgb[picture[source * picture::FRAME_WIDTH + x]];
            for (uint32_t k = 0; k < scale; ++k) {
                *p++ = c[0];
                *p++ = c[1];
                *p++ = c[2];
            }
        }
    }
}

// The same picture with the CRT look at the video's size.
void crtFrame(picture::CrtLook& look, const uint8_t* picture, const uint8_t* palette, int width,
              std::vector<uint32_t>& argb, uint8_t* out) {
    const std::array<uint32_t, 256> colours = picture::dacColours(palette);
    look.render(picture, colours, argb.data(), width);
    // The top byte is dropped and the rest goes out as R, G, B, so out needs three bytes for each
    // entry of argb.
    for (const uint32_t c : argb) {
        *out++ = uint8_t(c >> 16);
        *out++ = uint8_t(c >> 8);
        *out++ = uint8_t(c);
    }
}

} // namespace

// Both files are held by reference and must outlive this object. The picture and palette start
// zeroed, which is what rgbOf(-1) converts.
VideoFrames::VideoFrames(const files::AtomicFile& frames, const files::AtomicFile& palettes,
                         uint32_t scale, bool crt)
    : frames_(frames), palettes_(palettes), scale_(scale), crt_(crt),
      width_(picture::FRAME_WIDTH * scale), height_(240 * scale), picture_(picture::FRAME_BYTES, 0),
      palette_(picture::PALETTE_BYTES, 0), rgb_(std::size_t{width_} * height_ * 3, 0) {
    if (crt_) {
        look_.resize(int(width_), int(height_));
        argb_.resize(std::size_t{width_} * height_);
    }
}

const std::vector<uint8_t>& VideoFrames::rgbOf(int64_t n) {
    // Records are read in order even when some are passed over: with 2 loaded and 5 asked for, 3,
    // 4 and 5 are read but only 5 is converted. An n already loaded reads nothing.
    while (loaded_ < n) {
        readAt(frames_, offset_ * picture::FRAME_BYTES, picture_.data(), picture::FRAME_BYTES);
        readAt(palettes_, offset_ * picture::PALETTE_BYTES, palette_.data(),
               picture::PALETTE_BYTES);
        ++offset_;
        ++loaded_;
        converted_ = false;
    }
    if (!converted_) {
        convert();
        converted_ = true;
    }
    // The caller gets the buffer itself, which the next call may overwrite.
    return rgb_;
}

void VideoFrames::convert() {
    if (crt_) {
        crtFrame(look_, picture_.data(), palette_.data(), int(width_), argb_, rgb_.data());
    } else {
        scaleFrame(picture_.data(), palette_.data(), scale_, rgb_.data());
    }
}

} // namespace host::capture
