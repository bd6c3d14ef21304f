// SPDX-License-Identifier: GPL-2.0-or-later
// The font the show ships (data/8x8.fnt): its bytes, or a copy in a scratch
// folder, where the show looks for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

inline std::filesystem::path shippedFontPath() {
    return std::filesystem::path(SOURCE_DIR) / "data" / "8x8.fnt";
}

inline std::vector<uint8_t> shippedFont() {
    std::ifstream in(shippedFontPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy as folder/8x8.fnt; one already there is kept.
inline void copyShippedFont(const std::filesystem::path& folder) {
    std::filesystem::copy_file(shippedFontPath(), folder / "8x8.fnt",
                               std::filesystem::copy_options::skip_existing);
}
