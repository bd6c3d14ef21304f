// SPDX-License-Identifier: GPL-2.0-or-later
#include "music/mpu.h"

#include "platform/pc.h"

#include <cstring>

// Turns program changes and notes into MIDI bytes, which all leave through mpuSend and its wait on
// the status port. The waits share mpuWaitDisabled, so after one timeout later bytes are written
// without polling. lastMidiNote lets midiNote end a channel's previous note; it is the one place
// here that sends a note-off.
bool mpuWaitDisabled = false;
uint8_t lastMidiNote[9];

namespace {
constexpr uint8_t RESET_COMMAND = 0xFF;
constexpr uint8_t UART_MODE_COMMAND = 0x3F;
constexpr uint8_t SYSTEM_RESET = 0xFF;
constexpr uint8_t NOTE_OFF = 0x80;
constexpr uint8_t NOTE_ON = 0x90;
constexpr uint8_t PROGRAM_CHANGE = 0xC0;
constexpr uint8_t FULL_VELOCITY = 0x7F;
} // namespace

void mpuWait(uint8_t bit) {
    if (mpuWaitDisabled) {
        return;
    }
    // Both status bits mean ready when clear, so one test serves sending and receiving.
    for (unsigned i = 0; i < MPU_WAIT_READS; ++i) {
        if ((inPort(MPU_COMMAND_PORT) & bit) == 0) {
            return;
        }
    }
    // Nobody answers: carry on without the handshake from now on.
    mpuWaitDisabled = true;
}

void mpuSend(uint8_t byte) {
    mpuWait(MPU_OUTPUT_BUSY);
    outPort(MPU_DATA_PORT, byte);
}

void mpuReset() {
    // The acknowledge bytes are taken off the interface but never examined.
    outPort(MPU_COMMAND_PORT, RESET_COMMAND);
    mpuWait(MPU_INPUT_EMPTY);
    inPort(MPU_DATA_PORT);
    outPort(MPU_COMMAND_PORT, UART_MODE_COMMAND);
    mpuWait(MPU_INPUT_EMPTY);
    inPort(MPU_DATA_PORT);
    mpuSend(SYSTEM_RESET);
}

void midiProgramChange(uint8_t channel, uint8_t program) {
    mpuSend(static_cast<uint8_t>(PROGRAM_CHANGE + channel));
    mpuSend(program);
}

// On channel 2, note 60 and then 64 send 92 3C 7F, then 82 3C 7F 92 40 7F.
void midiNote(uint8_t channel, uint8_t note) {
    // Full status bytes every time: no running status.
    if (lastMidiNote[channel] != 0) {
        mpuSend(static_cast<uint8_t>(NOTE_OFF + channel));
        mpuSend(lastMidiNote[channel]);
        mpuSend(FULL_VELOCITY);
    }
    mpuSend(static_cast<uint8_t>(NOTE_ON + channel));
    lastMidiNote[channel] = note;
    mpuSend(note);
    mpuSend(FULL_VELOCITY);
}

// Changes memory only: a note still sounding gets no note-off, and its number is forgotten.
void resetMpuState() {
    mpuWaitDisabled = false;
    std::memset(lastMidiNote, 0, sizeof lastMidiNote);
}
