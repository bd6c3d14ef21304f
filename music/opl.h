// SPDX-License-Identifier: GPL-2.0-or-later
// The OPL2's register image and the only way to its ports. The player changes
// oplImage; once a tick oplFlush sends the registers that differ from what
// was last written.
#pragma once

#include <cstdint>

constexpr uint16_t OPL_ADDRESS_PORT = 0x388;
constexpr uint16_t OPL_DATA_PORT = 0x389;
// The VGA attribute controller's index port: reading it has no side effect,
// so it spaces the chip writes without touching the chip.
constexpr uint16_t OPL_DELAY_PORT = 0x3C0;
constexpr uint8_t ADDRESS_DELAY_READS = 6;
constexpr uint8_t DATA_DELAY_READS = 35;

// The value each register is to hold.
extern uint8_t oplImage[256];
// The value last sent to each register.
extern uint8_t oplWritten[256];

// Sends one register at once (and records it in oplWritten, not in oplImage).
void oplWrite(uint8_t reg, uint8_t value);
// Reads the delay port count times.
void oplDelay(uint8_t count);
// Writes every register from 01h up: 3Fh to the levels 40h-5Fh, 00h elsewhere.
void oplResetRegisters();
// Sends, in ascending order, every register whose image differs from oplWritten.
void oplFlush();

// Both tables back to zero, as at program start.
void resetOplState();
