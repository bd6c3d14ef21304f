// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace host::app {

void openClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        // The lowest free number is this one: the ones below are open.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

} // namespace host::app
