// SPDX-License-Identifier: GPL-2.0-or-later
// frames.raw and palettes.raw: one record per frame, in order, nothing else.
#pragma once

#include "host/files/atomic_file.h"
#include "host/picture/frame_record.h"

#include <filesystem>

class RawFrameFiles : public FrameSink {
  public:
    explicit RawFrameFiles(const OutputFolder& folder);

    void frame(const FrameRecord& record) override;
    void close() override;
    void publish() override;
    AtomicFile& frames() { return frames_; }
    AtomicFile& palettes() { return palettes_; }

  private:
    AtomicFile frames_;
    AtomicFile palettes_;
};
