// SPDX-License-Identifier: GPL-2.0-or-later
// What both hosts share: the show they run, and the stand-in PC they build
// for it from the options.
#pragma once

#include "host/app/options.h"
#include "platform/machine.h"

#include <functional>
#include <memory>

namespace host::app {

// What a host runs: the show's program entry (showMain), or a stand-in in tests.
using ShowEntry = std::function<int()>;

// The PC the options describe (its DOS memory, the data folder as its current
// directory), installed as the one the show's calls reach while it lives.
// The MPU-401 is there unless mpuPresent says otherwise. The machine lives
// on the heap: it is larger than a small stack (ulimit -s 256).
class StandInPc {
  public:
    StandInPc(const Options& options, bool mpuPresent);

    platform::Machine& machine() { return *machine_; }

  private:
    std::unique_ptr<platform::Machine> machine_;
    platform::InstalledMachine installed_;
};

} // namespace host::app
