// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/vgm_writer.h"

#include "host/capture/writers/little_endian.h"
#include "host/files/output_error.h"

#include <array>
#include <cstring>

namespace host::capture {

namespace {

// Turns timed register writes into a VGM stream of waits and chip writes. write() and close() use
// waitUntil() to bring the stream up to the given sample, and sample_ holds the position reached.
// The constructor puts down a provisional header to hold the space, which close() overwrites once
// the file size and total length are known.
constexpr uint32_t VERSION_1_51 = 0x151;
constexpr uint32_t DATA_OFFSET_FIELD = 0x34; // the data offset counts from here
constexpr uint16_t LONGEST_WAIT = 0xFFFF;

std::array<uint8_t, VgmWriter::HEADER_BYTES> header(uint32_t fileBytes, uint32_t samples) {
    std::array<uint8_t, VgmWriter::HEADER_BYTES> h{};
    std::memcpy(&h[0x00], "Vgm ", 4);
    putLe32(&h[0x04], fileBytes - 0x04);
    putLe32(&h[0x08], VERSION_1_51);
    putLe32(&h[0x18], samples);
    // The offset is relative to its own field: 80h - 34h = 4Ch.
    putLe32(&h[0x34], VgmWriter::HEADER_BYTES - DATA_OFFSET_FIELD);
    putLe32(&h[0x50], VgmWriter::YM3812_CLOCK_HZ);
    return h;
}

} // namespace

VgmWriter::VgmWriter(const files::OutputFolder& folder) : file_(folder, "opl.vgm") {
    const auto h = header(HEADER_BYTES, 0);
    file_.write(h.data(), h.size());
}

// Needs sample >= sample_, as the difference is unsigned; both callers test for it.
void VgmWriter::waitUntil(uint64_t sample) {
    uint64_t samples = sample - sample_;
    sample_ = sample;
    while (samples > 0) {
        // One byte covers 1 to 16 samples: 1 gives 70h, 16 gives 7Fh.
        if (samples <= 16) {
            const uint8_t cmd = static_cast<uint8_t>(CMD_WAIT_SHORT + samples - 1);
            file_.write(&cmd, 1);
            return;
        }
        if (samples == 735 || samples == 882) {
            const uint8_t cmd = samples == 735 ? CMD_WAIT_735 : CMD_WAIT_882;
            file_.write(&cmd, 1);
            return;
        }
        // Longer waits are split: 100,000 samples become 65,535 and then 34,465.
        const uint16_t n = samples > LONGEST_WAIT ? LONGEST_WAIT : static_cast<uint16_t>(samples);
        const uint8_t cmd[3] = {CMD_WAIT, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
        file_.write(cmd, sizeof cmd);
        samples -= n;
    }
}

void VgmWriter::write(uint64_t sample, uint8_t reg, uint8_t value) {
    // Writes at the same sample follow each other with no wait between.
    if (sample > sample_) {
        waitUntil(sample);
    }
    const uint8_t cmd[3] = {CMD_YM3812_WRITE, reg, value};
    file_.write(cmd, sizeof cmd);
}

void VgmWriter::close(uint64_t end) {
    if (end > sample_) {
        waitUntil(end);
    }
    const uint8_t cmd = CMD_END;
    file_.write(&cmd, 1);
    // Tested after the end command, so the size includes it; both numbers go into 32-bit header
    // fields.
    if (file_.size() > UINT32_MAX || sample_ > UINT32_MAX) {
        throw files::OutputError("cannot write " + file_.path().string() +
                                 ": the register stream is too long for a VGM file");
    }
    const auto h = header(static_cast<uint32_t>(file_.size()), static_cast<uint32_t>(sample_));
    file_.writeAt(0, h.data(), h.size());
    file_.close();
}

} // namespace host::capture
