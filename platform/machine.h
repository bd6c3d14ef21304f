// SPDX-License-Identifier: GPL-2.0-or-later
// The stand-in PC: the port bus with its devices, DOS, the heap, files and
// the interrupt flag. One machine is installed at a time; the free functions
// of platform/pc.h act on it.
#pragma once

#include "platform/dos.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/interrupt_flag.h"
#include "platform/keyboard_controller.h"
#include "platform/mpu401.h"
#include "platform/opl2.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_bus.h"
#include "platform/tick_source.h"
#include "platform/vga.h"

#include <atomic>
#include <cstdint>

namespace platform {

struct MachineConfig {
    uint32_t dosMemoryKiB = 640;
    bool mpuPresent = true;
    std::size_t heapBytes = Heap::SHOW_HEAP_BYTES;
};

class Machine {
  public:
    explicit Machine(const MachineConfig& config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    PortBus& bus() { return bus_; }
    Vga& vga() { return vga_; }
    Pit& pit() { return pit_; }
    Pic& pic() { return pic_; }
    KeyboardController& keyboard() { return keyboard_; }
    Opl2& opl() { return opl_; }
    Mpu401& mpu() { return mpu_; }
    Dos& dos() { return dos_; }
    Heap& heap() { return heap_; }
    Files& files() { return files_; }
    InterruptFlag& interruptFlag() { return interruptFlag_; }

    void setTickSource(TickSource* source) { tickSource_ = source; }
    void idleUntilTick();

    // IRQ0: runs the routine at vector 8 with interrupts disabled, unless
    // the controller masks the timer.
    void timerInterrupt();
    // Timer interrupts delivered so far.
    uint64_t timerInterrupts() const { return timerInterrupts_.load(std::memory_order_acquire); }
    // The BIOS's time-of-day count, advanced by its own timer routine.
    uint32_t biosTimeOfDay() const { return timeOfDay_.load(std::memory_order_acquire); }

    // The routine the BIOS leaves at vector 8: counts the time of day and
    // acknowledges the interrupt.
    static void biosTimerRoutine();

  private:
    PortBus bus_;
    Vga vga_;
    Pit pit_;
    Pic pic_;
    KeyboardController keyboard_;
    Opl2 opl_;
    Mpu401 mpu_;
    Dos dos_;
    Heap heap_;
    Files files_;
    InterruptFlag interruptFlag_;
    TickSource* tickSource_ = nullptr;
    std::atomic<uint64_t> timerInterrupts_{0};
    std::atomic<uint32_t> timeOfDay_{0};
};

// Makes machine the one the show talks to (nullptr: none).
void install(Machine* machine);
Machine& installedMachine();

// Installs a machine for its lifetime.
class InstalledMachine {
  public:
    explicit InstalledMachine(Machine& machine) { install(&machine); }
    ~InstalledMachine() { install(nullptr); }
    InstalledMachine(const InstalledMachine&) = delete;
    InstalledMachine& operator=(const InstalledMachine&) = delete;
};

} // namespace platform
