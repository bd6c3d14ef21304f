// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/lock_holder.h"

#include "host/files/input_file.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <sys/sysmacros.h>

namespace host::files {

pid_t flockHolder(dev_t device, ino_t inode) {
    // Lines such as "1: FLOCK  ADVISORY  WRITE 2776 fe:00:10969561 0 EOF";
    // a waiting lock has "->" after its number and is not the holder.
    InputFile table;
    std::string text;
    std::string reason;
    if (!table.open("/proc/locks", reason) || !table.readAll(16 << 20, text, reason)) {
        return 0;
    }
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(device), minor(device),
                  static_cast<unsigned long long>(inode));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string number, type, mode, access, where;
        long pid = 0;
        if (fields >> number >> type >> mode >> access >> pid >> where && type == "FLOCK" &&
            where == wanted && pid > 0) {
            return static_cast<pid_t>(pid);
        }
    }
    return 0;
}

} // namespace host::files
