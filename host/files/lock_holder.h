// SPDX-License-Identifier: GPL-2.0-or-later
// Which process holds a lock on a file or folder (flock), as the system's
// table of locks tells it, for the line that says who is in the way.
#pragma once

#include <sys/types.h>

namespace host::files {

// The process holding an flock on the file with this device and inode, or
// 0 when the table does not say (another PID namespace, no /proc).
pid_t flockHolder(dev_t device, ino_t inode);

} // namespace host::files
