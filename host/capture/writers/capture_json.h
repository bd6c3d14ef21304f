// SPDX-License-Identifier: GPL-2.0-or-later
// capture.json: what the run was, for whoever reads the other files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace host::capture {

struct CaptureSummary {
    uint32_t frames = 0;
    uint64_t ticks = 0;
    int exitCode = 0;
    uint32_t sampleRate = 0;
    // Ticks delivered before each frame's wait began.
    std::vector<uint64_t> frameTicks;
};

// The JSON text: frames, ticks, exitCode, sampleRate and frameTicks.
std::string captureJson(const CaptureSummary& summary);

} // namespace host::capture
