// SPDX-License-Identifier: GPL-2.0-or-later
// Counts heap allocations, per thread and for the whole process, by standing
// in for the allocator's entry points (allocation_counter.cpp). Without the
// sanitizers every malloc, calloc, realloc and aligned allocation counts,
// C libraries' included; under them, which bring allocators of their own,
// only C++'s operator new does.
#pragma once

#include <cstdint>

namespace alloc_count {

// Allocations made so far on the calling thread.
uint64_t thisThread();
// Allocations made so far by every thread.
uint64_t everyThread();

} // namespace alloc_count
