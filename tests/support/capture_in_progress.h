// SPDX-License-Identifier: GPL-2.0-or-later
// Catching a capture mid-run: its frames' temporary holding some frames.
#pragma once

#include "tests/support/child_process.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <thread>

// True once the capture show runs has written at least frames frames into
// the frames' temporary in folder; false if it ended first, or after a minute.
inline bool waitForFramesInProgress(ChildProcess& show, const std::filesystem::path& folder,
                                    uint64_t frames) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (show.running() && std::chrono::steady_clock::now() < until) {
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            std::error_code ignored;
            if (e.path().filename().string().rfind(".frames.raw.", 0) == 0 &&
                std::filesystem::file_size(e.path(), ignored) >= frames * 64000) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
