// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/sound_thread.h"

#include "host/files/output_error.h"

#include <algorithm>
#include <cstring>

namespace host::capture {

namespace {
// About twenty seconds of a busy tune can wait in the ring.
constexpr std::size_t RING_EVENTS = 64 * 1024;
// Taken back in small batches, so the show's thread rarely waits long.
constexpr std::size_t BATCH_EVENTS = 1024;
// The most one render() call is asked for. A frame takes two int16_t in the buffer, so it holds
// 8192 values.
constexpr uint32_t BUFFER_FRAMES = 4096;
} // namespace

SoundThread::SoundThread(const files::OutputFolder& folder, const std::string& fileName,
                         sound::SoundSource& source, platform::OplSink* fm,
                         sound::MessageSink* midi, const sound::TickSchedule& schedule)
    : source_(source), fm_(fm), midi_(midi), schedule_(schedule),
      wav_(folder, fileName, sound::SAMPLE_RATE_HZ), ring_(RING_EVENTS),
      buffer_(new int16_t[2 * BUFFER_FRAMES]), thread_([this] { run(); }) {}

SoundThread::~SoundThread() {
    // Unfinished: the run failed, and what is left need not be rendered.
    abandoned_.store(true, std::memory_order_release);
    stop();
}

void SoundThread::stop() {
    if (thread_.joinable()) {
        ring_.close();
        thread_.join();
    }
}

// The stamp is taken here, on the caller's thread, because the schedule will have moved on when
// the event is rendered. The slot stays hidden from the thread until publish(), or until a full
// ring makes claim() publish.
void SoundThread::oplWrite(uint8_t reg, uint8_t value) {
    ring_.claim() = Event{schedule_.sample(sound::SAMPLE_RATE_HZ), Kind::Opl, 2, {reg, value}};
}

void SoundThread::midiMessage(sound::MidiMessage message) {
    // Read once, so the pieces of one message share a sample.
    const uint64_t sample = schedule_.sample(sound::SAMPLE_RATE_HZ);
    for (std::size_t at = 0; at < message.size(); at += PIECE_BYTES) {
        const std::size_t n = std::min(PIECE_BYTES, message.size() - at);
        Event& e = ring_.claim();
        e.sample = sample;
        // A message of 14 bytes travels as 6, 6 and 2, and only the last is marked; one of exactly
        // 6 is a last piece at once.
        e.kind = at + n == message.size() ? Kind::MidiLastPiece : Kind::MidiPiece;
        e.size = static_cast<uint8_t>(n);
        std::copy_n(message.data() + at, n, e.bytes.begin());
    }
}

// Renders up to but not including sample. From 1000 to 10000 that is 4096, 4096 and 808 frames; a
// position already reached renders nothing, so inputs of the same tick follow each other without a
// gap.
void SoundThread::renderTo(uint64_t sample) {
    while (sample_ < sample) {
        const uint32_t n =
            static_cast<uint32_t>(std::min<uint64_t>(sample - sample_, BUFFER_FRAMES));
        source_.render(buffer_.get(), n);
        wav_.samples(buffer_.get(), n);
        sample_ += n;
        samplesDone_.store(sample_, std::memory_order_relaxed);
    }
}

void SoundThread::take(const Event& e) {
    // The sound before the input must be rendered first, or the input would be heard too early.
    renderTo(e.sample);
    switch (e.kind) {
    // end() uses this kind to carry the sound to its last sample without an input.
    case Kind::RenderOnly:
        return;
    case Kind::Opl:
        if (fm_ != nullptr) {
            fm_->oplWrite(e.bytes[0], e.bytes[1]);
        }
        return;
    case Kind::MidiPiece:
    case Kind::MidiLastPiece:
        // The pieces of one message fit: a message is never longer than the cutter holds.
        std::copy_n(e.bytes.begin(),
                    std::min<std::size_t>(e.size, message_.size() - messageLength_),
                    message_.begin() + messageLength_);
        messageLength_ = std::min(message_.size(), messageLength_ + e.size);
        if (e.kind == Kind::MidiLastPiece) {
            if (midi_ != nullptr) {
                midi_->midiMessage(sound::MidiMessage(message_.data(), messageLength_));
            }
            messageLength_ = 0;
        }
        return;
    }
}

void SoundThread::run() {
    try {
        while (const std::size_t waiting = ring_.wait()) {
            // The events are still given back, so the loop reaches the closed end of the ring and
            // the join returns.
            if (abandoned_.load(std::memory_order_acquire)) {
                ring_.release(waiting);
                continue;
            }
            const std::size_t n = std::min(waiting, BATCH_EVENTS);
            for (std::size_t i = 0; i < n; ++i) {
                take(ring_.at(i));
            }
            ring_.release(n);
        }
        if (!abandoned_.load(std::memory_order_acquire)) {
            // Closed here so that an error lands in the catch below and done_ is set only
            // afterwards.
            wav_.close();
        }
    } catch (const std::exception& e) {
        error_ = e.what();
        failed_.store(true, std::memory_order_release);
        // Keeps emptying the ring, or the show's thread would wait for ever in claim() once it is
        // full.
        while (const std::size_t n = ring_.wait()) {
            ring_.release(n);
        }
    }
    // Set after failed_, so whoever sees done() also sees whether it failed.
    done_.store(true, std::memory_order_release);
}

void SoundThread::end(uint64_t endSample) {
    if (!ended_) {
        ring_.claim() = Event{endSample, Kind::RenderOnly, 0, {}};
        // close() also makes the event just claimed visible. No input may be handed over after
        // this.
        ring_.close();
        ended_ = true;
    }
}

void SoundThread::finish(uint64_t endSample) {
    // If end() was called before, its sample stands and this endSample is ignored.
    end(endSample);
    // The join comes before error_ is read, since the thread writes it.
    stop();
    if (failed()) {
        throw files::OutputError(error_);
    }
}

} // namespace host::capture
