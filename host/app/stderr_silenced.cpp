// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/stderr_silenced.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace host::app {

// Points standard error at /dev/null while the guard lives, keeping a duplicate to restore from.
StderrSilenced::StderrSilenced() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a duplicate there would be no way back, so standard error then stays as it is.
    if (saved_ >= 0 && null >= 0) {
        ::dup2(null, STDERR_FILENO);
    }
    if (null >= 0) {
        ::close(null);
    }
}

StderrSilenced::~StderrSilenced() {
    if (saved_ >= 0) {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
}

} // namespace host::app
