// SPDX-License-Identifier: GPL-2.0-or-later
// opl.vgm: VGM 1.51 for one YM3812 at 3,579,545 Hz. Every chip write in
// order, each at the 44,100 Hz sample where its tick begins, with waits
// between; no loop, no GD3 tag. The header's sizes are filled in by close().
#pragma once

#include "host/files/atomic_file.h"

#include <cstdint>
#include <filesystem>

namespace host::capture {

class VgmWriter {
  public:
    static constexpr uint32_t HEADER_BYTES = 0x80;
    static constexpr uint32_t YM3812_CLOCK_HZ = 3579545;
    static constexpr uint8_t CMD_YM3812_WRITE = 0x5A;
    static constexpr uint8_t CMD_WAIT = 0x61;
    static constexpr uint8_t CMD_WAIT_735 = 0x62;
    static constexpr uint8_t CMD_WAIT_882 = 0x63;
    static constexpr uint8_t CMD_END = 0x66;
    static constexpr uint8_t CMD_WAIT_SHORT = 0x70; // 70h + n: n + 1 samples

    // The stream's own rate: waits count samples of it.
    static constexpr uint32_t SAMPLE_RATE_HZ = 44100;

    explicit VgmWriter(const files::OutputFolder& folder);

    // A write made at sample sample (its tick's first).
    void write(uint64_t sample, uint8_t reg, uint8_t value);

    // The run ended: the stream lasts until sample end (the end of its last
    // tick).
    void close(uint64_t end);
    void publish() { file_.publish(); }
    files::AtomicFile& file() { return file_; }

  private:
    void waitUntil(uint64_t sample);

    files::AtomicFile file_;
    uint64_t sample_ = 0;
};

} // namespace host::capture
