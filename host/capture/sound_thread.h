// SPDX-License-Identifier: GPL-2.0-or-later
// A sound of the capture, rendered on a thread of its own: the show's thread
// hands over each input (an FM register write, a MIDI byte) with its tick
// through a lock-free ring, and the sound renders up to the sample where
// that tick begins before it takes the input, so every input sounds at the
// exact sample of its tick. The FM chip goes to audio.wav, the built-in
// synthesizer to midi.wav, each on a thread of its own.
#pragma once

#include "host/capture/spsc_ring.h"
#include "host/capture/writers/wav_writer.h"
#include "host/sound/fm_chip.h"
#include "host/sound/midi_synth.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

// What an SoundThread renders and feeds its inputs to.
class TimedSound : public SoundSource {
  public:
    virtual void input(uint8_t a, uint8_t b) = 0;
};

// The FM chip: inputs are (register, value).
std::unique_ptr<TimedSound> fmSound();
// The built-in synthesizer: inputs are (MIDI byte, unused).
std::unique_ptr<TimedSound> synthSound(std::unique_ptr<MidiSynth> synth);

class SoundThread {
  public:
    // fileName: audio.wav or midi.wav, in folder.
    SoundThread(const OutputFolder& folder, const std::string& fileName,
                std::unique_ptr<TimedSound> sound);
    ~SoundThread();
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // Show's thread: an input made during tick tick (0: before the first).
    void write(uint64_t tick, uint8_t a, uint8_t b = 0) {
        ring_.claim() = Event{static_cast<uint32_t>(tick), a, b, true};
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
    // OutputError if rendering or writing failed.
    void finish(uint64_t ticks);
    // audio.wav, once finish() returned.
    AtomicFile& file() { return wav_.file(); }

  private:
    struct Event {
        uint32_t tick;
        uint8_t a;
        uint8_t b;
        bool isWrite; // false: only render up to the tick
    };

    void run();
    void renderTo(uint64_t sample);
    void stop();

    std::unique_ptr<TimedSound> sound_;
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
