// SPDX-License-Identifier: GPL-2.0-or-later
// Frames leave the show's thread through a small ring of preallocated
// records and are written by a thread of their own, so neither the show nor
// the FM emulator waits for the disk.
#pragma once

#include "host/capture/spsc_ring.h"
#include "host/capture/writers/frame_sink.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace host::capture {

class FrameThread {
  public:
    explicit FrameThread(std::vector<FrameSink*> sinks);
    ~FrameThread();
    FrameThread(const FrameThread&) = delete;
    FrameThread& operator=(const FrameThread&) = delete;

    // Copies one frame in; waits only while the ring is full.
    void record(const uint8_t* displayMemory,
                const std::array<uint8_t, picture::PALETTE_BYTES>& dac);
    // A sink failed; error() says why.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // Lets the last frames out, stops the thread and closes the sinks;
    // throws OutputError if any of it failed.
    void finish();

  private:
    void run();
    void stop();

    std::vector<FrameSink*> sinks_;
    SpscRing<picture::FrameRecord> ring_;
    uint32_t frames_ = 0;
    std::atomic<bool> failed_{false};
    std::atomic<bool> abandoned_{false};
    std::string error_;
    std::thread thread_;
};

} // namespace host::capture
