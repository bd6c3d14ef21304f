// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/capture/writers/capture_json.h"

#include <string>

namespace host::capture {

// Builds the run's summary as JSON text by plain concatenation. All values are numbers, so nothing
// needs escaping, and an empty frameTicks gives "[]".
std::string captureJson(const CaptureSummary& s) {
    std::string text;
    text.reserve(128 + 22 * s.frameTicks.size()); // one allocation, however long the run
    text += "{\n";
    text += "  \"frames\": " + std::to_string(s.frames) + ",\n";
    text += "  \"ticks\": " + std::to_string(s.ticks) + ",\n";
    text += "  \"exitCode\": " + std::to_string(s.exitCode) + ",\n";
    text += "  \"sampleRate\": " + std::to_string(s.sampleRate) + ",\n";
    text += "  \"frameTicks\": [";
    for (std::size_t i = 0; i < s.frameTicks.size(); ++i) {
        // The separator goes before each entry but the first, since JSON allows no trailing comma:
        // 3 and 7 give "[3, 7]".
        text += (i == 0 ? "" : ", ") + std::to_string(s.frameTicks[i]);
    }
    text += "]\n}\n";
    return text;
}

} // namespace host::capture
