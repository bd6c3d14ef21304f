// SPDX-License-Identifier: GPL-2.0-or-later
// The FM chip's sound, rendered on a thread of its own: the show's thread
// hands over each register write with its tick through a lock-free ring, and
// the emulator renders up to the sample where that tick begins before it
// applies the write, so every write sounds at the exact sample of its tick.
// The samples go to audio.wav.
#pragma once

#include "host/capture/spsc_ring.h"
#include "host/capture/wav_writer.h"
#include "host/fm_chip.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

class AudioThread {
  public:
    explicit AudioThread(const OutputFolder& folder);
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    // Show's thread: a chip write made during tick tick (0: before the first).
    void write(uint64_t tick, uint8_t reg, uint8_t value) {
        ring_.claim() = Event{static_cast<uint32_t>(tick), reg, value, true};
    }
    // Show's thread: every write so far may be rendered.
    void publish() { ring_.publish(); }
    // Samples written to audio.wav so far (any thread).
    uint64_t samplesDone() const { return samplesDone_.load(std::memory_order_relaxed); }
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    // Show's thread: the run ended after ticks ticks. The audio goes on
    // through the end of the last tick: samples [0, start of tick ticks + 1).
    void end(uint64_t ticks);
    // The thread has rendered everything and closed audio.wav (or failed).
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Ends the run if end() was not called, waits for the thread; throws
    // CaptureError if rendering or writing failed.
    void finish(uint64_t ticks);
    // audio.wav, once finish() returned.
    AtomicFile& file() { return wav_.file(); }

  private:
    struct Event {
        uint32_t tick;
        uint8_t reg;
        uint8_t value;
        bool isWrite; // false: only render up to the tick
    };

    void run();
    void renderTo(uint64_t sample);
    void stop();

    FmChip chip_;
    WavWriter wav_;
    SpscRing<Event> ring_;
    std::unique_ptr<int16_t[]> buffer_;
    uint64_t sample_ = 0;
    std::atomic<uint64_t> samplesDone_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> done_{false};
    bool ended_ = false;
    std::string error_;
    std::thread thread_;
};
