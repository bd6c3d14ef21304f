// SPDX-License-Identifier: GPL-2.0-or-later
// Stacks for the threads the program starts. The C library sizes them by the
// stack limit the program was started with, so a small `ulimit -s` would
// give every writer and sound thread a stack too small for it and the run
// would crash half-way, its temporaries left behind.
#pragma once

#include <cstddef>

namespace host::app {

// Every thread made from now on without a size of its own gets at least
// this much.
constexpr std::size_t THREAD_STACK_BYTES = std::size_t{8} << 20;

// Raises the default stack of new threads to THREAD_STACK_BYTES when it is
// smaller; false if the system would not.
bool giveThreadsRoomyStacks();

// Whether the main thread's stack may grow to less than a show needs (the
// stack limit under 1 MiB): the program then runs on a thread of its own.
bool mainStackIsSmall();

} // namespace host::app
