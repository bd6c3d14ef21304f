// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/video/video_system.h"

#include <gtest/gtest.h>

using namespace host;

// Display names become a comma-separated driver list, x11 before wayland and kmsdrm last; a null
// or empty name adds nothing, so kmsdrm alone remains.
TEST(VideoSystem, TriesOnlyTheDisplaysTheEnvironmentNames) {
    EXPECT_EQ(live::videoDrivers(":0", nullptr), "x11,kmsdrm");
    EXPECT_EQ(live::videoDrivers(nullptr, "wayland-0"), "wayland,kmsdrm");
    EXPECT_EQ(live::videoDrivers(":1", "wayland-0"), "x11,wayland,kmsdrm");
    EXPECT_EQ(live::videoDrivers("", ""), "kmsdrm");
    EXPECT_EQ(live::videoDrivers(nullptr, nullptr), "kmsdrm");
}
