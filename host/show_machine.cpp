// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/show_machine.h"

namespace {

// Turns the options into a machine: memory size and MPU presence go in at construction, the data
// directory only afterwards, once installed_ has been built on the machine.
platform::MachineConfig configFor(const Options& options, bool mpuPresent) {
    platform::MachineConfig config;
    config.dosMemoryKiB = options.dosMemoryKiB;
    config.mpuPresent = mpuPresent;
    return config;
}

} // namespace

ShowMachine::ShowMachine(const Options& options, bool mpuPresent)
    : machine_(std::make_unique<platform::Machine>(configFor(options, mpuPresent))),
      installed_(*machine_) {
    machine_->files().setDirectory(options.dataDir);
}
