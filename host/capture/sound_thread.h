// SPDX-License-Identifier: GPL-2.0-or-later
// A sound of the capture, rendered on a thread of its own: the show's thread
// hands over each input (an FM register write, a MIDI message) stamped with
// the first sample of the tick it came in, through a lock-free ring, and the
// thread renders up to that sample before the source takes the input, so
// every input sounds at the exact sample of its tick. The FM chip goes to
// audio.wav, the built-in synthesizer to midi.wav, each on a thread of its
// own.
#pragma once

#include "host/capture/spsc_ring.h"
#include "host/capture/writers/wav_writer.h"
#include "host/sound/midi/midi_message.h"
#include "host/sound/sound_source.h"
#include "host/sound/tick_schedule.h"
#include "platform/opl2.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace host::capture {

class SoundThread : public platform::OplSink, public sound::MessageSink {
  public:
    // Renders source into fileName (audio.wav or midi.wav) in folder; the
    // inputs reach fm (chip writes) or midi (messages) on the thread, each at
    // the latest tick of schedule when it was handed over.
    SoundThread(const files::OutputFolder& folder, const std::string& fileName,
                sound::SoundSource& source, platform::OplSink* fm, sound::MessageSink* midi,
                const sound::TickSchedule& schedule);
    ~SoundThread() override;
    SoundThread(const SoundThread&) = delete;
    SoundThread& operator=(const SoundThread&) = delete;

    // Show's thread: an input during the latest tick (before the first: at 0).
    void oplWrite(uint8_t reg, uint8_t value) override;
    void midiMessage(sound::MidiMessage message) override;
    // Show's thread: every input so far may be rendered.
    void publish() { ring_.publish(); }
    // Samples written so far (any thread).
    uint64_t samplesDone() const { return samplesDone_.load(std::memory_order_relaxed); }
    bool failed() const { return failed_.load(std::memory_order_acquire); }

    // Show's thread: the run ended; the sound goes on to sample endSample
    // (the end of the last tick).
    void end(uint64_t endSample);
    // The thread has rendered everything and closed its file (or failed).
    bool done() const { return done_.load(std::memory_order_acquire); }
    // Ends the run at endSample if end() was not called, waits for the
    // thread; throws OutputError if rendering or writing failed.
    void finish(uint64_t endSample);
    // The file, once finish() returned.
    files::AtomicFile& file() { return wav_.file(); }

  private:
    // A MIDI message travels in pieces of this many bytes.
    static constexpr std::size_t PIECE_BYTES = 6;
    enum class Kind : uint8_t { RenderOnly, Opl, MidiPiece, MidiLastPiece };
    struct Event {
        uint64_t sample;
        Kind kind;
        uint8_t size;
        std::array<uint8_t, PIECE_BYTES> bytes;
    };

    void run();
    void take(const Event& e);
    void renderTo(uint64_t sample);
    void stop();

    sound::SoundSource& source_;
    platform::OplSink* fm_;
    sound::MessageSink* midi_;
    const sound::TickSchedule& schedule_;
    WavWriter wav_;
    SpscRing<Event> ring_;
    std::unique_ptr<int16_t[]> buffer_;
    uint64_t sample_ = 0;
    // The message being put together from its pieces (the thread's).
    std::array<uint8_t, 256> message_{};
    std::size_t messageLength_ = 0;
    std::atomic<uint64_t> samplesDone_{0};
    std::atomic<bool> failed_{false};
    std::atomic<bool> abandoned_{false};
    std::atomic<bool> done_{false};
    bool ended_ = false;
    std::string error_;
    std::thread thread_;
};

} // namespace host::capture
