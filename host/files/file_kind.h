// SPDX-License-Identifier: GPL-2.0-or-later
// What a name in the file system is, in words, for the messages that refuse
// anything but a regular file.
#pragma once

#include <string>
#include <sys/types.h>

namespace host::files {

// "a FIFO", "a device", "a symbolic link", "a socket", "a folder", "a file".
const char* fileKind(mode_t mode);

// Why something of this kind is not read or replaced: "it is a FIFO, not a
// regular file" (for a folder, the system's "Is a directory").
std::string notARegularFile(mode_t mode);

} // namespace host::files
