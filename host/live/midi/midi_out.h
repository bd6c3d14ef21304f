// SPDX-License-Identifier: GPL-2.0-or-later
// The MIDI device behind the MPU-401: an RtMidi output on the ALSA sequencer,
// either a virtual port that a synthesiser can be connected to or an existing
// port. Whole messages arrive from the timer interrupt (in the audio
// callback) or, at start-up, at the end and on a pause, from the show's
// thread; either way they only join a lock-free ring, and a thread of our own
// sends them. One writer at a time: see GuardedMidiSink.
#pragma once

#include "host/live/midi/byte_ring.h"
#include "host/live/ticks/doorbell.h"
#include "host/sound/midi/midi_message.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class RtMidiOut;

namespace host::live {

class MidiOut : public sound::MessageSink {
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

    // A message that finds the ring too full is lost whole, as on a port
    // that cannot keep up.
    void midiMessage(sound::MidiMessage message) override;

    // What the port is called on the sequencer, for the user to connect to.
    const std::string& portName() const { return portName_; }

  private:
    MidiOut(std::unique_ptr<RtMidiOut> out, std::string portName);
    void run();

    std::unique_ptr<RtMidiOut> out_;
    std::string portName_;
    // Each message as its length less one, then its bytes.
    ByteRing<4096> ring_;
    Doorbell queued_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> failureReported_{false};
    std::thread sender_;
};

// The ALSA sequencer's ports --midi-port can name; false and the reason
// without a sequencer.
bool midiPortNames(std::vector<std::string>& names, std::string& reason);

} // namespace host::live
