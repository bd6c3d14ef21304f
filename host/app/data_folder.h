// SPDX-License-Identifier: GPL-2.0-or-later
// Which folder the DOS stand-in sees as its current directory, the one the
// show reads 8x8.fnt from: --data DIR, else the current folder when it holds
// the font, else the installed data folder, else a build tree's data/.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host::app {

struct DataFolder {
    std::filesystem::path folder;                // where the show will look
    std::vector<std::filesystem::path> lookedIn; // every folder tried, in order
    bool found = false;                          // folder holds 8x8.fnt
};

// The folders to try for this run, in order: given alone when not empty.
// executable is the running program's path, which places the installed
// data folder (relative to it, so an installed tree can be moved) and tells
// a build tree.
std::vector<std::filesystem::path> dataFolderCandidates(const std::string& given,
                                                        const std::filesystem::path& executable);

// The first candidate that holds 8x8.fnt; when none does, the first, so the
// show says itself that its font is missing.
DataFolder chooseDataFolder(const std::vector<std::filesystem::path>& candidates);

// The running program's path.
std::filesystem::path runningExecutable();

// The line for standard error when no folder held the font.
std::string fontNotFoundHint(const DataFolder& data);

// The line for standard error when the show refused the font it found
// (another program's 8x8.fnt in the current folder, say): which file that
// was and how to choose another.
std::string fontRefusedHint(const DataFolder& data);
} // namespace host::app
