// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/file_kind.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace host::files {

// Chooses the words by the type bits of a mode alone, so permissions make no difference, and
// builds the refusal from them.
const char* fileKind(mode_t mode) {
    if (S_ISREG(mode)) {
        return "a file";
    }
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISLNK(mode)) {
        return "a symbolic link";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    // A mode of 0 ends here too, which OutputFolder::rename passes when it could not look at the
    // entry.
    return "something other than a file";
}

std::string notARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return std::strerror(EISDIR);
    }
    return std::string("it is ") + fileKind(mode) + ", not a regular file";
}

} // namespace host::files
