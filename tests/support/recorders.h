// SPDX-License-Identifier: GPL-2.0-or-later
// Recorders for tests: every port access on the bus, every FM register
// write, every MIDI byte or whole message, kept in order.
#pragma once

#include "host/sound/midi/midi_message.h"
#include "platform/mpu401.h"
#include "platform/opl2.h"
#include "platform/port_bus.h"

#include <cstdint>
#include <vector>

// Attaches a log of port accesses to the bus for as long as it lives.
class PortRecorder {
  public:
    explicit PortRecorder(platform::PortBus& bus) : bus_(bus) { bus_.attachRecorder(&log); }
    ~PortRecorder() { bus_.detachRecorder(); }
    PortRecorder(const PortRecorder&) = delete;
    PortRecorder& operator=(const PortRecorder&) = delete;

    std::vector<platform::PortAccess> log;

  private:
    platform::PortBus& bus_;
};

struct OplWrite {
    uint8_t reg;
    uint8_t value;
    bool operator==(const OplWrite&) const = default;
};

// Keeps every FM register write, in order.
class OplRecorder : public platform::OplSink {
  public:
    void oplWrite(uint8_t reg, uint8_t value) override { writes.push_back({reg, value}); }
    std::vector<OplWrite> writes;
};

// Keeps every MIDI byte, in order.
class MidiRecorder : public platform::MidiSink {
  public:
    void midiByte(uint8_t byte) override { bytes.push_back(byte); }
    std::vector<uint8_t> bytes;
};

// Keeps every whole MIDI message, in order, and their bytes one after another.
class MessageRecorder : public host::sound::MessageSink {
  public:
    void midiMessage(host::sound::MidiMessage message) override {
        messages.emplace_back(message.begin(), message.end());
        bytes.insert(bytes.end(), message.begin(), message.end());
    }
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint8_t> bytes;
};
