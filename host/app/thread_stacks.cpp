// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/thread_stacks.h"

#include <pthread.h>
#include <sys/resource.h>

namespace host::app {

// Reads the default thread attributes and writes them back only when their stack size is under
// THREAD_STACK_BYTES, so a larger default is kept. The second function only reads the soft stack
// limit.
bool giveThreadsRoomyStacks() {
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) {
        return false;
    }
    std::size_t size = 0;
    bool given = pthread_attr_getstacksize(&attributes, &size) == 0;
    if (given && size < THREAD_STACK_BYTES) {
        given = pthread_attr_setstacksize(&attributes, THREAD_STACK_BYTES) == 0 &&
                pthread_setattr_default_np(&attributes) == 0;
    }
    pthread_attr_destroy(&attributes);
    return given;
}

// A limit of 512 KiB gives true; exactly 1 MiB, no limit or a failed query gives false.
bool mainStackIsSmall() {
    rlimit limit{};
    return getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           limit.rlim_cur < (rlim_t{1} << 20);
}

} // namespace host::app
