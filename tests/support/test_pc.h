// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in PC in virtual time for tests: a fresh machine, installed, with
// ticks delivered the moment the show waits, and the show's state reset.
#pragma once

#include "platform/machine.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"

#include <string>
#include <vector>

struct TestPc {
    explicit TestPc(const platform::MachineConfig& config = {})
        : machine(config), installed(machine), ticks(machine) {
        resetShow();
        machine.dos().setLineSink([this](std::string_view line) { lines.emplace_back(line); });
    }

    platform::Machine machine;
    platform::InstalledMachine installed;
    platform::VirtualTicks ticks;
    std::vector<std::string> lines; // what the show wrote to standard output
};
