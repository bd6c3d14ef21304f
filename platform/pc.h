// SPDX-License-Identifier: GPL-2.0-or-later
// The PC as the show sees it: everything the show's code may ask of the
// outside world. Each call is served by the machine installed with
// platform::install (platform/machine.h); nothing here knows which host runs.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte I/O: the bus routes each access to the device that owns the port.
// A port nobody owns reads FFh and ignores writes.
uint8_t inPort(uint16_t port);
void outPort(uint16_t port, uint8_t value);

// The interrupt flag. While it is taken the timer interrupt cannot run.
void disableInterrupts();
void enableInterrupts();

// Video BIOS service 10h, function 00h: set a video mode (13h or 3).
void biosSetVideoMode(uint8_t mode);
// The 64 KiB display memory window at segment A000h.
uint8_t* displayMemory();

// DOS function 48h: allocate paragraphs; 0 and the segment, or DOS's error code.
uint16_t dosAllocate(uint16_t paragraphs, uint16_t& segment);
// DOS function 49h: release a block; 0 or DOS's error code.
uint16_t dosFree(uint16_t segment);
// Where a segment handed out by dosAllocate lives.
uint8_t* dosSegmentAddress(uint16_t segment);

// An interrupt routine. Calling one directly acts like the interrupt.
using InterruptHandler = void (*)();
// DOS functions 35h and 25h: get and set an interrupt vector.
InterruptHandler dosGetVector(uint8_t vector);
void dosSetVector(uint8_t vector, InterruptHandler handler);

// Writes text and a line end to standard output.
void dosWriteLine(const char* text);

// The program's own small heap.
std::size_t heapLargestFree();
void* heapAllocate(std::size_t bytes);
void heapFree(void* block);

// Files in the current directory, read only. fileOpen gives -1 on failure.
int fileOpen(const char* name);
// The whole length: in 64 bits, so a huge file never passes for a small one.
uint64_t fileLength(int handle);
// Reads up to count bytes and tells how many arrived.
uint16_t fileRead(int handle, void* buffer, uint16_t count);
void fileClose(int handle);

// Lets the processor rest until the next timer tick has been delivered.
void idleUntilTick();
