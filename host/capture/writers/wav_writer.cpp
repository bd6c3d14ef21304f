// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/wav_writer.h"

#include "host/capture/writers/little_endian.h"
#include "host/files/output_error.h"

#include <array>
#include <bit>
#include <cstring>

namespace host::capture {

// Writes 16-bit PCM samples behind a fixed 44-byte header. The constructor writes the header with
// a data size of 0 to hold its place, samples() appends and counts frames, and close() rewrites
// the header from that count.
static_assert(std::endian::native == std::endian::little,
              "samples are written as they lie in memory, and WAV wants little-endian");

namespace {

// Two bytes a sample times two channels: 4 bytes.
constexpr uint16_t BYTES_PER_FRAME = 2 * WavWriter::CHANNELS;

std::array<uint8_t, WavWriter::HEADER_BYTES> header(uint32_t rateHz, uint32_t dataBytes) {
    std::array<uint8_t, WavWriter::HEADER_BYTES> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out its first 8 bytes: 44 - 8 = 36, plus the data.
    putLe32(&h[4], 36 + dataBytes);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    putLe32(&h[16], 16);
    putLe16(&h[20], 1); // PCM
    putLe16(&h[22], WavWriter::CHANNELS);
    putLe32(&h[24], rateHz);
    // Bytes per second: 48,000 Hz gives 192,000.
    putLe32(&h[28], rateHz * BYTES_PER_FRAME);
    putLe16(&h[32], BYTES_PER_FRAME);
    putLe16(&h[34], 16);
    std::memcpy(&h[36], "data", 4);
    putLe32(&h[40], dataBytes);
    return h;
}

} // namespace

WavWriter::WavWriter(const files::OutputFolder& folder, const std::string& name, uint32_t rateHz)
    : file_(folder, name, 256 * 1024), rateHz_(rateHz) {
    const auto h = header(rateHz_, 0);
    file_.write(h.data(), h.size());
}

void WavWriter::samples(const int16_t* stereo, uint32_t frames) {
    // Widened to size_t before multiplying, so a 64-bit build does not wrap at 32 bits.
    file_.write(stereo, std::size_t{frames} * BYTES_PER_FRAME);
    frames_ += frames;
}

void WavWriter::close() {
    const uint64_t dataBytes = frames_ * BYTES_PER_FRAME;
    // Leaves room for the 36 that header() adds, so neither size field wraps.
    if (dataBytes > UINT32_MAX - 36) {
        throw files::OutputError("cannot write " + file_.path().string() +
                                 ": the audio is too long for a WAV file");
    }
    const auto h = header(rateHz_, static_cast<uint32_t>(dataBytes));
    file_.writeAt(0, h.data(), h.size());
    file_.close();
}

} // namespace host::capture
