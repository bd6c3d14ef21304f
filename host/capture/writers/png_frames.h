// SPDX-License-Identifier: GPL-2.0-or-later
// --png: every frame as an indexed PNG with its own palette, named
// frame-000000.png, frame-000001.png, ... Each is written under a hidden
// temporary name; publish() renames them all, so a failed run leaves none.
#pragma once

#include "host/capture/writers/frame_sink.h"
#include "host/files/output_folder.h"

#include <cstdint>
#include <string>

namespace host::capture {

class PngFrames : public FrameSink {
  public:
    explicit PngFrames(const files::OutputFolder& folder);
    ~PngFrames() override;

    // The file name frame index gets.
    static std::string fileName(uint32_t index);

    void frame(const picture::FrameRecord& record) override;
    // Puts the written pictures on disk; throws OutputError.
    void close() override;
    void publish() override;

  private:
    std::string temporary(uint32_t index) const;

    const files::OutputFolder& folder_;
    // One unguessable part for the run's temporaries; each is created new.
    std::string token_;
    uint32_t written_ = 0;
    bool published_ = false;
};

} // namespace host::capture
