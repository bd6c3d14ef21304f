// SPDX-License-Identifier: GPL-2.0-or-later
// Takes the capture's frames as they are recorded and writes them somewhere.
#pragma once

#include "host/picture/frame_record.h"

namespace host::capture {

class FrameSink {
  public:
    virtual ~FrameSink() = default;
    virtual void frame(const picture::FrameRecord& record) = 0;
    // No more frames: write out and close; throws files::OutputError.
    virtual void close() = 0;
    // Give the closed files their own names; throws files::OutputError.
    virtual void publish() = 0;
};

} // namespace host::capture
