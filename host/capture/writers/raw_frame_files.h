// SPDX-License-Identifier: GPL-2.0-or-later
// frames.raw and palettes.raw: one record per frame, in order, nothing else.
#pragma once

#include "host/capture/writers/frame_sink.h"
#include "host/files/atomic_file.h"

#include <filesystem>

namespace host::capture {

class RawFrameFiles : public FrameSink {
  public:
    explicit RawFrameFiles(const files::OutputFolder& folder);

    void frame(const picture::FrameRecord& record) override;
    void close() override;
    void publish() override;
    files::AtomicFile& frames() { return frames_; }
    files::AtomicFile& palettes() { return palettes_; }

  private:
    files::AtomicFile frames_;
    files::AtomicFile palettes_;
};

} // namespace host::capture
