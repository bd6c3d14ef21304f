// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/machine.h"

#include <stdexcept>

namespace platform {

namespace {
// Keeps the pointer to the installed machine, wires up the devices and delivers timer ticks
// through vector 8. The constructor points that vector at biosTimerRoutine, which takes no
// argument and so finds its machine through installedMachine. A machine must therefore be
// installed before a tick reaches that routine.
Machine* installed = nullptr;
} // namespace

Machine::Machine(const MachineConfig& config)
    : vga_(bus_), pit_(bus_), pic_(bus_), keyboard_(bus_, pic_), opl_(bus_),
      mpu_(bus_, config.mpuPresent), dos_(config.dosMemoryKiB), heap_(config.heapBytes) {
    dos_.setVector(8, &Machine::biosTimerRoutine);
}

void Machine::idleUntilTick() {
    if (tickSource_ == nullptr) {
        throw std::logic_error("the machine has no tick source");
    }
    tickSource_->idleUntilTick();
}

void Machine::timerInterrupt() {
    // A masked tick is lost, not held back: it is neither counted nor run later.
    if (pic_.irqMasked(0)) {
        return;
    }
    // Taken before the vector is read, so dosSetVector on another thread cannot swap the routine
    // between the load and the call.
    InterruptsDisabled cli(interruptFlag_);
    timerInterrupts_.fetch_add(1, std::memory_order_acq_rel);
    if (InterruptRoutine routine = dos_.vector(8)) {
        routine();
    }
}

void Machine::biosTimerRoutine() {
    Machine& m = installedMachine();
    m.timeOfDay_.fetch_add(1, std::memory_order_acq_rel);
    m.bus_.write(Pic::COMMAND_PORT, Pic::END_OF_INTERRUPT);
}

void install(Machine* machine) {
    installed = machine;
}

Machine& installedMachine() {
    if (installed == nullptr) {
        throw std::logic_error("no machine is installed");
    }
    return *installed;
}

} // namespace platform
