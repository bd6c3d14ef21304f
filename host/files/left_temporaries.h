// SPDX-License-Identifier: GPL-2.0-or-later
// Temporaries that a run which died (a kill, a crash, a lost machine) left
// behind in a folder, found by the names OutputFolder gives them
// (".NAME.<16 hex digits>.part" and a suffix) and removed, so a later run
// gets the space back.
#pragma once

#include "host/files/output_folder.h"

#include <cstdint>
#include <functional>
#include <string>

namespace host::files {

struct Freed {
    uint32_t files = 0;
    uint64_t bytes = 0;
    Freed& operator+=(const Freed& more) {
        files += more.files;
        bytes += more.bytes;
        return *this;
    }
};

// What an entry is a temporary for: the name it was to get and its suffix.
using TemporaryWanted = std::function<bool(const std::string& name, const std::string& suffix)>;

// Whose word it is that a temporary is nobody's: the folder's lock, held by
// this run (OutputFolder::lock), or the temporary's own flock, which a run
// writing it holds (OutputFolder::createHeldTemporary).
enum class LeftBy { FolderLock, OwnLock };

// Removes the regular files of folder whose names are temporaries that
// wanted picks and that nobody is writing, as by says.
Freed removeLeftTemporaries(const OutputFolder& folder, const TemporaryWanted& wanted, LeftBy by);

// "removed 8 unfinished files (260.3 MB) that an earlier run left in DIR",
// or empty when nothing was.
std::string freedText(const Freed& freed, const std::string& shownFolder);

} // namespace host::files
