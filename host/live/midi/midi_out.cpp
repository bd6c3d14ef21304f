// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/midi/midi_out.h"

#include "host/app/outside_text.h"
#include "host/app/stderr_silenced.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace host::live {

namespace {

// RtMidi writes its errors to std::cerr before it throws them; the user gets
// our one line instead.
class CerrSilenced {
  public:
    // sink_ is declared before saved_, so its buffer already exists when this initializer swaps it
    // in. rdbuf returns the buffer it replaced, which the destructor puts back; until then the
    // whole process's std::cerr is silent.
    CerrSilenced() : saved_(std::cerr.rdbuf(sink_.rdbuf())) {}
    ~CerrSilenced() { std::cerr.rdbuf(saved_); }
    CerrSilenced(const CerrSilenced&) = delete;
    CerrSilenced& operator=(const CerrSilenced&) = delete;

  private:
    std::ostringstream sink_;
    std::streambuf* saved_;
};

} // namespace

// Names are appended to what the caller's vector already holds, and those gathered before an error
// stay in it.
bool midiPortNames(std::vector<std::string>& names, std::string& reason) {
    CerrSilenced quiet;
    try {
        RtMidiOut out(RtMidi::LINUX_ALSA, "show");
        for (unsigned i = 0; i < out.getPortCount(); ++i) {
            names.push_back(out.getPortName(i));
        }
        return true;
    } catch (const RtMidiError&) {
        reason = "no ALSA sequencer";
        return false;
    }
}

std::unique_ptr<MidiOut> MidiOut::open(const std::string& name, const std::string& portName,
                                       std::string& reason) {
    CerrSilenced quiet;
    const app::StderrSilenced alsaQuiet; // ALSA's own complaints, on the descriptor
    std::unique_ptr<RtMidiOut> out;
    try {
        out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, name);
    } catch (const RtMidiError&) {
        reason = "no ALSA sequencer";
        return nullptr;
    }
    try {
        std::string opened = name;
        if (portName.empty()) {
            out->openVirtualPort(name);
        } else {
            const unsigned count = out->getPortCount();
            // An index equal to count means no match yet. With 3 ports and a match at 1, the loop
            // ends before trying port 2; with no ports at all, index and count are both 0 and the
            // request is refused below.
            unsigned index = count;
            for (unsigned i = 0; i < count && index == count; ++i) {
                if (out->getPortName(i).find(portName) != std::string::npos) {
                    index = i;
                }
            }
            if (index == count) {
                reason = "no MIDI port matches \"" + portName + "\"";
                return nullptr;
            }
            opened = out->getPortName(index);
            out->openPort(index, name);
        }
        // The port is opened before the constructor installs its error callback, so a failure to
        // open still throws and reaches the catch below.
        return std::unique_ptr<MidiOut>(new MidiOut(std::move(out), opened));
    } catch (const RtMidiError& e) {
        reason = e.getMessage();
        return nullptr;
    }
}

MidiOut::MidiOut(std::unique_ptr<RtMidiOut> out, std::string portName)
    : out_(std::move(out)), portName_(std::move(portName)) {
    // With a callback RtMidi no longer throws or prints; a failing port is
    // told once and MIDI then goes nowhere.
    out_->setErrorCallback(
        [](RtMidiError::Type type, const std::string& text, void* self) {
            auto& midi = *static_cast<MidiOut*>(self);
            if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING ||
                midi.failureReported_) {
                return;
            }
            midi.failureReported_ = true;
            app::tell("show: MIDI output failed: " + text);
        },
        this);
    // Started last, when the ring, the bell and the flags that run() uses are all constructed.
    sender_ = std::thread([this] { run(); });
}

// The flag is set before the bell rings, so the woken sender finds it. The join must finish before
// the members go, since run() uses them until it returns.
MidiOut::~MidiOut() {
    stopping_.store(true, std::memory_order_release);
    queued_.ring();
    sender_.join();
}

void MidiOut::midiMessage(sound::MidiMessage message) {
    // The length byte holds size less one, so sizes 1 to 256 become 0 to 255; an empty message
    // would wrap round to 255.
    if (message.empty() || message.size() > 256) {
        return;
    }
    // The length first, so the sender takes the message whole; all of it
    // goes in or none.
    uint8_t framed[257];
    // A three-byte message is queued as 2 followed by its three bytes, four in all.
    framed[0] = static_cast<uint8_t>(message.size() - 1);
    std::copy(message.begin(), message.end(), framed + 1);
    ring_.pushAll(framed, message.size() + 1);
    queued_.ring();
}

void MidiOut::run() {
    uint32_t seen = queued_.rings();
    std::array<uint8_t, 256> message{};
    for (;;) {
        uint8_t length = 0;
        while (ring_.pop(length)) {
            // Undoes the framing: 2 gives 3 bytes, and 255 gives 256, which just fills the array.
            const std::size_t count = std::size_t{length} + 1;
            for (std::size_t i = 0; i < count; ++i) {
                ring_.pop(message[i]); // pushed with its length, so there
            }
            out_->sendMessage(message.data(), count);
        }
        // The flag is read before the ring is checked; its acquire pairs with the destructor's
        // release, so messages queued before the stop are seen here and sent first.
        if (stopping_.load(std::memory_order_acquire) && ring_.empty()) {
            return;
        }
        seen = queued_.waitPast(seen, std::chrono::milliseconds(100));
    }
}

} // namespace host::live
