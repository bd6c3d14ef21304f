// SPDX-License-Identifier: GPL-2.0-or-later
// The processor time the calling thread has had: what rendering costs,
// without the time the system gave the processor to someone else meanwhile.
#pragma once

#include <cstdint>
#include <ctime>

namespace host::live {

inline uint64_t threadCpuNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000u + uint64_t(t.tv_nsec);
}

} // namespace host::live
