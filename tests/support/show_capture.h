// SPDX-License-Identifier: GPL-2.0-or-later
// The show itself captured in virtual time in this process, as
// `show --capture` runs it: the shipped font in the scratch folder, the
// capture into a folder of it, keys scripted as --keys takes them.
#pragma once

#include "host/app/key_script.h"
#include "host/app/options.h"
#include "host/capture/capture_host.h"
#include "show/show.h"
#include "tests/support/shipped_font.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Captures the show into dir/folder with options and keys; gives the show's
// exit code.
inline int captureShow(const TempDir& dir, host::app::Options options, const std::string& keys = "",
                       const std::string& folder = "out") {
    copyShippedFont(dir.path());
    options.captureDir = (dir.path() / folder).string();
    std::filesystem::create_directories(options.captureDir);
    if (!keys.empty()) {
        std::string error;
        EXPECT_TRUE(host::app::parseKeyScript(keys, options.keys, error)) << error;
    }
    return host::capture::runCapture(options, showMain);
}
