// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/picture/cpu_features.h"

namespace host::picture {

#if defined(__x86_64__)

bool cpu::hasAvx2() {
    // A static local is set up once, even with several threads calling. Both features are
    // required, so a kernel chosen on this answer may use either.
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

bool cpu::hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
}

bool cpu::hasAvx512Bytes() {
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
}

#else

// On other processors the answers are fixed at false, which leaves crt::fastestKernel with the
// portable kernel.
bool cpu::hasAvx2() {
    return false;
}

bool cpu::hasAvx512() {
    return false;
}

bool cpu::hasAvx512Bytes() {
    return false;
}

#endif

} // namespace host::picture
