// SPDX-License-Identifier: GPL-2.0-or-later
// The MIDI device behind the MPU-401: an RtMidi output on the ALSA sequencer,
// either a virtual port that a synthesiser can be connected to or an existing
// port. Bytes arrive from the timer interrupt (in the audio callback) or, at
// start-up and at the end, from the show's thread; either way they only join
// a lock-free ring, and a thread of our own cuts them into messages and sends
// them. One writer at a time: see GuardedMidiSink.
#pragma once

#include "host/live/midi/byte_ring.h"
#include "host/live/ticks/doorbell.h"
#include "host/sound/midi/midi_cutter.h"
#include "host/sound/midi/sounding_notes.h"
#include "platform/mpu401.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

class RtMidiOut;

class MidiOut : public platform::MidiSink {
  public:
    // portName empty: a virtual port called name. Otherwise the first existing
    // port whose name contains portName. nullptr and a one-line reason when
    // there is no MIDI system or no such port.
    static std::unique_ptr<MidiOut> open(const std::string& name, const std::string& portName,
                                         std::string& reason);
    // Sends what is still queued (the System Reset at the end), then closes.
    ~MidiOut() override;
    MidiOut(const MidiOut&) = delete;
    MidiOut& operator=(const MidiOut&) = delete;

    void midiByte(uint8_t byte) override;

    // Pausing silences the notes still sounding at the port (note-offs, then
    // All Notes Off); resuming strikes them again. Sent in order after
    // whatever the music wrote before.
    void setPaused(bool paused);

    // What the port is called on the sequencer, for the user to connect to.
    const std::string& portName() const { return portName_; }

  private:
    MidiOut(std::unique_ptr<RtMidiOut> out, std::string portName);
    void run();

    std::unique_ptr<RtMidiOut> out_;
    std::string portName_;
    ByteRing<4096> ring_;
    Doorbell queued_;
    MidiCutter messages_;
    SoundingNotes sounding_; // the sender thread's
    std::atomic<bool> pauseWanted_{false};
    bool paused_ = false; // the sender thread's: what the port was last told
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failureReported_{false};
    std::thread sender_;
};
