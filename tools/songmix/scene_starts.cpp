// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/songmix/scene_starts.h"

#include "platform/machine.h"
#include "platform/virtual_ticks.h"
#include "show/show.h"
#include "tools/common/scene_starts.h"

namespace songmix {

namespace {
// Far beyond the show's length: a run that gets here is broken.
constexpr uint64_t MOST_TICKS = 100000;
} // namespace

// Runs the show once and records tick counts while it plays. times is cleared first, but after a
// failure it may hold the scenes reached so far; error is set just on a failure.
bool showTimes(const std::vector<uint8_t>& font, ShowTimes& times, std::string& error) {
    times = ShowTimes{};
    platform::Machine machine;
    platform::InstalledMachine installed(machine);
    platform::VirtualTicks ticks(machine);
    ticks.setTickLimit(MOST_TICKS);
    resetShow();
    machine.files().provide(FONT_FILE_NAME, font);
    SceneStartWatch watch;
    ticks.setFrameObserver([&](uint32_t frame) {
        if (watch.frameBegins(frame)) {
            times.sceneStarts.push_back(ticks.ticks());
        }
    });
    int exitCode = -1;
    try {
        exitCode = showMain();
    } catch (const std::exception& e) {
        error = e.what();
        resetShow();
        return false;
    }
    times.endTick = ticks.ticks();
    // Resets the show's state after a run that returned, as the catch branch does after an
    // exception, so neither way out leaves it as the run left it.
    resetShow();
    if (exitCode != EXIT_SHOW_DONE) {
        error = "the show ended with exit code " + std::to_string(exitCode);
        return false;
    }
    return true;
}

} // namespace songmix
