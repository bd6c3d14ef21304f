// SPDX-License-Identifier: GPL-2.0-or-later
// The show's view of the PC, served by the installed machine.
#include "platform/pc.h"

#include "platform/machine.h"

using platform::installedMachine;

uint8_t inPort(uint16_t port) {
    return installedMachine().bus().read(port);
}

void outPort(uint16_t port, uint8_t value) {
    installedMachine().bus().write(port, value);
}

void disableInterrupts() {
    installedMachine().interruptFlag().disable();
}

void enableInterrupts() {
    installedMachine().interruptFlag().enable();
}

void biosSetVideoMode(uint8_t mode) {
    installedMachine().vga().setMode(mode);
}

uint8_t* displayMemory() {
    return installedMachine().vga().memory();
}

uint16_t dosAllocate(uint16_t paragraphs, uint16_t& segment) {
    return installedMachine().dos().allocate(paragraphs, segment);
}

uint16_t dosFree(uint16_t segment) {
    return installedMachine().dos().release(segment);
}

uint8_t* dosSegmentAddress(uint16_t segment) {
    return installedMachine().dos().address(segment);
}

InterruptHandler dosGetVector(uint8_t vector) {
    return installedMachine().dos().vector(vector);
}

void dosSetVector(uint8_t vector, InterruptHandler handler) {
    // DOS changes a vector with interrupts disabled. Here that also means
    // the change waits for a routine running on the tick thread to finish:
    // once removeTimer returns, the old handler is not still in the music
    // the show goes on to reset.
    platform::Machine& machine = platform::installedMachine();
    platform::InterruptsDisabled cli(machine.interruptFlag());
    machine.dos().setVector(vector, handler);
}

void dosWriteLine(const char* text) {
    installedMachine().dos().writeLine(text);
}

std::size_t heapLargestFree() {
    return installedMachine().heap().largestFree();
}

void* heapAllocate(std::size_t bytes) {
    return installedMachine().heap().allocate(bytes);
}

void heapFree(void* block) {
    installedMachine().heap().release(block);
}

int fileOpen(const char* name) {
    return installedMachine().files().open(name);
}

uint64_t fileLength(int handle) {
    return installedMachine().files().length(handle);
}

uint16_t fileRead(int handle, void* buffer, uint16_t count) {
    return installedMachine().files().read(handle, buffer, count);
}

void fileClose(int handle) {
    installedMachine().files().close(handle);
}

void idleUntilTick() {
    installedMachine().idleUntilTick();
}
