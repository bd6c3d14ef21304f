// SPDX-License-Identifier: GPL-2.0-or-later
// audio.wav and midi.wav: 16-bit stereo PCM. The header's sizes are filled
// in by close().
#pragma once

#include "host/files/atomic_file.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace host::capture {

class WavWriter {
  public:
    static constexpr uint32_t HEADER_BYTES = 44;
    static constexpr uint16_t CHANNELS = 2;

    // name in folder; audio.wav unless named.
    WavWriter(const files::OutputFolder& folder, const std::string& name, uint32_t rateHz);
    WavWriter(const files::OutputFolder& folder, uint32_t rateHz)
        : WavWriter(folder, "audio.wav", rateHz) {}

    // frames interleaved stereo frames (2 x frames values).
    void samples(const int16_t* stereo, uint32_t frames);

    void close();
    void publish() { file_.publish(); }
    files::AtomicFile& file() { return file_; }

  private:
    files::AtomicFile file_;
    uint32_t rateHz_;
    uint64_t frames_ = 0;
};

} // namespace host::capture
