// SPDX-License-Identifier: GPL-2.0-or-later
// MIDI out through an MPU-401 in UART mode. Every wait for the interface is
// bounded, and the first one that times out switches waiting off for good,
// so a missing interface costs one wait in the whole run.
#pragma once

#include <cstdint>

constexpr uint16_t MPU_COMMAND_PORT = 0x331; // read: status
constexpr uint16_t MPU_DATA_PORT = MPU_COMMAND_PORT - 1;
constexpr uint8_t MPU_OUTPUT_BUSY = 0x40;
constexpr uint8_t MPU_INPUT_EMPTY = 0x80;
constexpr uint8_t MPU_WAIT_READS = 255;

// Set by the first wait that times out.
extern bool mpuWaitDisabled;
// The note last started on each channel 0-8; 0 for none yet.
extern uint8_t lastMidiNote[9];

// Reads the status until bit is clear, at most MPU_WAIT_READS times.
void mpuWait(uint8_t bit);
// Waits until the interface takes a byte, then writes it.
void mpuSend(uint8_t byte);
// Resets the interface, enters UART mode and sends System Reset.
void mpuReset();
void midiProgramChange(uint8_t channel, uint8_t program);
// Ends the channel's previous note, if any, and starts note; both at velocity 127.
void midiNote(uint8_t channel, uint8_t note);

// Waiting on and no notes started, as at program start.
void resetMpuState();
