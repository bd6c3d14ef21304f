// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/sound_thread.h"

#include "host/capture/virtual_time.h"
#include "host/files/output_error.h"

#include <algorithm>

namespace {
// About twenty seconds of a busy tune can wait in the ring.
constexpr std::size_t RING_EVENTS = 64 * 1024;
// Taken back in small batches, so the show's thread rarely waits long.
constexpr std::size_t BATCH_EVENTS = 1024;
constexpr uint32_t BUFFER_FRAMES = 4096;
} // namespace

namespace {

class FmSound : public TimedSound {
  public:
    FmSound() : chip_(AUDIO_RATE_HZ) {}
    void render(int16_t* out, uint32_t frames) override { chip_.render(out, frames); }
    void input(uint8_t reg, uint8_t value) override { chip_.oplWrite(reg, value); }

  private:
    FmChip chip_;
};

class SynthSound : public TimedSound {
  public:
    explicit SynthSound(std::unique_ptr<MidiSynth> synth) : synth_(std::move(synth)) {}
    void render(int16_t* out, uint32_t frames) override { synth_->render(out, frames); }
    void input(uint8_t byte, uint8_t) override { synth_->midiByte(byte); }

  private:
    std::unique_ptr<MidiSynth> synth_;
};

} // namespace

std::unique_ptr<TimedSound> fmSound() {
    return std::make_unique<FmSound>();
}

std::unique_ptr<TimedSound> synthSound(std::unique_ptr<MidiSynth> synth) {
    return std::make_unique<SynthSound>(std::move(synth));
}

SoundThread::SoundThread(const OutputFolder& folder, const std::string& fileName,
                         std::unique_ptr<TimedSound> sound)
    : sound_(std::move(sound)), wav_(folder, fileName, AUDIO_RATE_HZ), ring_(RING_EVENTS),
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

void SoundThread::renderTo(uint64_t sample) {
    while (sample_ < sample) {
        const uint32_t n =
            static_cast<uint32_t>(std::min<uint64_t>(sample - sample_, BUFFER_FRAMES));
        sound_->render(buffer_.get(), n);
        wav_.samples(buffer_.get(), n);
        sample_ += n;
        samplesDone_.store(sample_, std::memory_order_relaxed);
    }
}

void SoundThread::run() {
    try {
        while (const std::size_t waiting = ring_.wait()) {
            if (abandoned_.load(std::memory_order_acquire)) {
                ring_.release(waiting);
                continue;
            }
            const std::size_t n = std::min(waiting, BATCH_EVENTS);
            for (std::size_t i = 0; i < n; ++i) {
                const Event& e = ring_.at(i);
                renderTo(tickSample(e.tick, AUDIO_RATE_HZ));
                if (e.isWrite) {
                    sound_->input(e.a, e.b);
                }
            }
            ring_.release(n);
        }
        if (!abandoned_.load(std::memory_order_acquire)) {
            wav_.close();
        }
    } catch (const std::exception& e) {
        error_ = e.what();
        failed_.store(true, std::memory_order_release);
        while (const std::size_t n = ring_.wait()) {
            ring_.release(n);
        }
    }
    done_.store(true, std::memory_order_release);
}

void SoundThread::end(uint64_t ticks) {
    if (!ended_) {
        ring_.claim() = Event{static_cast<uint32_t>(ticks + 1), 0, 0, false};
        ring_.close();
        ended_ = true;
    }
}

void SoundThread::finish(uint64_t ticks) {
    end(ticks);
    stop();
    if (failed()) {
        throw OutputError(error_);
    }
}
