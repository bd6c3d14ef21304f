// SPDX-License-Identifier: GPL-2.0-or-later
// Everything one capture writes, and the threads that write it, made before
// the show runs: a bad folder, a name taken by a folder or a missing
// encoder costs no time, and every file is a temporary until the run is
// published (what is left unpublished is removed when these go). The chip's
// writes and the MIDI messages reach their writers through taps that stamp
// them with their tick.
#pragma once

#include "host/app/options.h"
#include "host/capture/frame_thread.h"
#include "host/capture/sound_thread.h"
#include "host/capture/video/video_encoder.h"
#include "host/capture/writers/midi_file_writer.h"
#include "host/capture/writers/png_frames.h"
#include "host/capture/writers/raw_frame_files.h"
#include "host/capture/writers/vgm_writer.h"
#include "host/files/atomic_file.h"
#include "host/files/output_folder.h"
#include "host/sound/sound_chain.h"
#include "host/sound/tick_schedule.h"

#include <optional>
#include <vector>

namespace host::capture {

// opl.vgm's writer, each write at its tick's first sample.
class VgmTap : public platform::OplSink {
  public:
    VgmTap(const sound::TickSchedule& schedule, VgmWriter& vgm) : schedule_(schedule), vgm_(vgm) {}
    void oplWrite(uint8_t reg, uint8_t value) override {
        vgm_.write(schedule_.sample(VgmWriter::SAMPLE_RATE_HZ), reg, value);
    }

  private:
    const sound::TickSchedule& schedule_;
    VgmWriter& vgm_;
};

// midi.mid's writer, each message at its tick.
class MidiFileTap : public sound::MessageSink {
  public:
    MidiFileTap(const sound::TickSchedule& schedule, MidiFileWriter& midi)
        : schedule_(schedule), midi_(midi) {}
    void midiMessage(sound::MidiMessage message) override {
        midi_.message(schedule_.ticks(), message);
    }

  private:
    const sound::TickSchedule& schedule_;
    MidiFileWriter& midi_;
};

struct CaptureOutputs {
    // Makes them all for options, the sound's threads for the chain's sources.
    CaptureOutputs(const app::Options& options, sound::SoundChain& sound,
                   const sound::TickSchedule& schedule);

    // The files that are published, in order (capture.json comes last, apart).
    std::vector<files::AtomicFile*> files();
    // The sound files --video carries, as --sound names them.
    std::vector<const files::AtomicFile*> heard(app::Sound sound);

    files::OutputFolder folder;
    // The folder locked for this run, what dead runs left removed and its
    // capture names checked, before anything else is made.
    bool claimed;
    std::optional<VideoEncoder> video;
    RawFrameFiles raw;
    std::optional<PngFrames> png;
    VgmWriter vgm;
    MidiFileWriter midi;
    files::AtomicFile json;
    std::optional<SoundThread> fm;    // audio.wav
    std::optional<SoundThread> synth; // midi.wav
    FrameThread frames;
    VgmTap vgmTap;
    MidiFileTap midiTap;
};

} // namespace host::capture
