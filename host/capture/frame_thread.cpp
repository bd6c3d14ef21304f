// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/frame_thread.h"

#include "host/files/output_error.h"

#include <cstring>

namespace host::capture {

namespace {
// Passes frames from the recording thread to a second one, which gives each to the sinks in turn.
// record() fills a ring slot and publishes it at once; finish() or the destructor closes the ring
// and joins. Once a sink has thrown, run() only empties the ring, and finish() throws the saved
// text.
constexpr std::size_t RING_FRAMES = 16;
} // namespace

// thread_ is declared last, so the ring and the flags exist before run() touches them.
FrameThread::FrameThread(std::vector<FrameSink*> sinks)
    : sinks_(std::move(sinks)), ring_(RING_FRAMES), thread_([this] { run(); }) {}

FrameThread::~FrameThread() {
    // Unfinished: the run failed, and the frames left need not be written.
    abandoned_.store(true, std::memory_order_release);
    stop();
}

void FrameThread::stop() {
    if (thread_.joinable()) {
        ring_.close();
        thread_.join();
    }
}

void FrameThread::record(const uint8_t* displayMemory,
                         const std::array<uint8_t, picture::PALETTE_BYTES>& dac) {
    picture::FrameRecord& slot = ring_.claim();
    slot.index = frames_++;
    std::memcpy(slot.picture.data(), displayMemory, picture::FRAME_BYTES);
    slot.palette = dac;
    ring_.publish();
}

void FrameThread::run() {
    try {
        while (ring_.wait() > 0) {
            if (!abandoned_.load(std::memory_order_acquire)) {
                for (FrameSink* sink : sinks_) {
                    sink->frame(ring_.at(0));
                }
            }
            // Given back only after the last sink returns, because the sinks read the slot in
            // place.
            ring_.release(1);
        }
        if (!abandoned_.load(std::memory_order_acquire)) {
            // Closed on this thread too, so a failing close() ends in the same catch.
            for (FrameSink* sink : sinks_) {
                sink->close();
            }
        }
    } catch (const std::exception& e) {
        error_ = e.what();
        failed_.store(true, std::memory_order_release);
        // Keep taking frames so the show's thread never waits for ever.
        while (const std::size_t n = ring_.wait()) {
            ring_.release(n);
        }
    }
}

void FrameThread::finish() {
    stop();
    if (failed()) {
        throw files::OutputError(error_);
    }
}

} // namespace host::capture
