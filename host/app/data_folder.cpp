// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/data_folder.h"

#include "host/app/outside_text.h"

#include <system_error>

namespace host::app {

namespace fs = std::filesystem;

namespace {

// Builds an ordered list of folders, picks the first that holds the font and words the messages
// for when that fails. The order of the candidates is the order of preference, and DataFolder
// carries the list along so that fontNotFoundHint can name each place tried. Paths are made
// canonical both to compare them and to show them.
constexpr const char* FONT_FILE = "8x8.fnt";

bool holdsFont(const fs::path& folder) {
    std::error_code ignored;
    // The error_code overload makes a missing or unreadable folder count as one without the font
    // instead of throwing.
    return fs::is_regular_file(folder / FONT_FILE, ignored);
}

fs::path canonicalOr(const fs::path& path) {
    std::error_code failed;
    fs::path canonical = fs::weakly_canonical(path, failed);
    return failed ? path.lexically_normal() : canonical;
}

} // namespace

std::vector<fs::path> dataFolderCandidates(const std::string& given, const fs::path& executable) {
    if (!given.empty()) {
        return {fs::path(given)};
    }
    std::vector<fs::path> candidates{fs::path(".")};
    auto add = [&](const fs::path& folder) {
        const fs::path canonical = canonicalOr(folder);
        // Starts at 1 because entry 0 is the literal ".", which no canonical path would equal.
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            if (candidates[i] == canonical) {
                return;
            }
        }
        candidates.push_back(canonical);
    };
    // For /opt/x/bin/show, bin is /opt/x/bin and the first folder added lies under /opt/x.
    const fs::path bin = canonicalOr(executable).parent_path();
    // <prefix>/bin/show reads <prefix>/share/...; then the prefix it was built for.
    add(bin.parent_path() / SHOW_DATA_SUBDIR);
    add(fs::path(SHOW_INSTALL_PREFIX) / SHOW_DATA_SUBDIR);
    if (bin == canonicalOr(SHOW_BUILD_DIR)) {
        add(fs::path(SHOW_SOURCE_DIR) / "data");
    }
    return candidates;
}

DataFolder chooseDataFolder(const std::vector<fs::path>& candidates) {
    DataFolder data;
    data.lookedIn = candidates;
    for (const fs::path& folder : candidates) {
        if (holdsFont(folder)) {
            data.folder = folder;
            data.found = true;
            return data;
        }
    }
    if (!candidates.empty()) {
        data.folder = candidates.front();
    }
    return data;
}

fs::path runningExecutable() {
    std::error_code failed;
    fs::path self = fs::read_symlink("/proc/self/exe", failed);
    // A failed read gives an empty path, not an exception.
    return failed ? fs::path() : self;
}

std::string fontNotFoundHint(const DataFolder& data) {
    std::string line = "show: no ";
    line += FONT_FILE;
    line += " in ";
    for (std::size_t i = 0; i < data.lookedIn.size(); ++i) {
        // Three folders read as "A, B or C".
        line += i == 0 ? "" : (i + 1 == data.lookedIn.size() ? " or " : ", ");
        line += canonicalOr(data.lookedIn[i]).string();
    }
    line += " (--data DIR names the folder that holds it)";
    return line;
}

std::string fontRefusedHint(const DataFolder& data) {
    return "show: the font read was " + oneLine(canonicalOr(data.folder / FONT_FILE).string()) +
           " (--data DIR names the folder that holds the show's own)";
}
} // namespace host::app
