// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/stand_in_pc.h"

namespace host::app {

namespace {

// Builds the machine from the options, installs it and points its files at the data folder.
platform::MachineConfig configFor(const Options& options, bool mpuPresent) {
    platform::MachineConfig config;
    config.dosMemoryKiB = options.dosMemoryKiB;
    config.mpuPresent = mpuPresent;
    return config;
}

} // namespace

// machine_ is declared before installed_, so it is built first and destroyed last.
StandInPc::StandInPc(const Options& options, bool mpuPresent)
    : machine_(std::make_unique<platform::Machine>(configFor(options, mpuPresent))),
      installed_(*machine_) {
    machine_->files().setDirectory(options.dataDir);
}

} // namespace host::app
