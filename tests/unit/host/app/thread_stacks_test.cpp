// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/app/thread_stacks.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>

using namespace host;

namespace {

// Checks that threads get a default stack of at least THREAD_STACK_BYTES, and that the main stack
// is judged small or not by the process's stack limit. Both settings belong to the whole process,
// so each test saves the old value and puts it back. The helpers read and set the default, and
// start a real thread to see what it is given.
std::size_t defaultStack() {
    pthread_attr_t attributes;
    EXPECT_EQ(pthread_getattr_default_np(&attributes), 0);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

// A failed ASSERT leaves only this helper, not the test that called it, and needs a function
// returning void.
void setDefaultStack(std::size_t size) {
    pthread_attr_t attributes;
    // Starting from the current defaults changes the size alone.
    ASSERT_EQ(pthread_getattr_default_np(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size), 0);
    ASSERT_EQ(pthread_setattr_default_np(&attributes), 0);
    pthread_attr_destroy(&attributes);
}

// The stack a thread started now without a size of its own is given.
std::size_t newThreadsStack() {
    // Stays 0 if the thread cannot read its attributes, which then fails the caller's comparison.
    std::size_t size = 0;
    std::thread([&size] {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &size);
            pthread_attr_destroy(&attributes);
        }
    }).join();
    return size;
}

} // namespace

// The C library takes the default from the stack limit the program started
// with; these stand in for a small and a large `ulimit -s`.
TEST(ThreadStacks, NewThreadsGetAtLeastTheRoomyStackWhateverTheLimitMadeTheDefault) {
    const std::size_t before = defaultStack();
    for (const std::size_t started : {std::size_t{16} << 10, std::size_t{256} << 10,
                                      app::THREAD_STACK_BYTES, std::size_t{32} << 20}) {
        SCOPED_TRACE(std::to_string(started) + " bytes");
        setDefaultStack(started);
        EXPECT_TRUE(app::giveThreadsRoomyStacks());
        const std::size_t want = std::max(started, app::THREAD_STACK_BYTES);
        EXPECT_EQ(defaultStack(), want) << "a larger default is kept";
        // A real thread may be given more than the default, so only the lower bound is checked.
        EXPECT_GE(newThreadsStack(), want);
    }
    setDefaultStack(before);
}

TEST(ThreadStacks, TheMainStackIsSmallBelowOneMebibyteOfLimit) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &before), 0);
    struct Case {
        rlim_t limit;
        bool small;
    };
    // One MiB itself is not small; 4096 bytes less is.
    for (const Case c : {Case{16 << 10, true}, Case{(1 << 20) - 4096, true}, Case{1 << 20, false},
                         Case{8 << 20, false}, Case{RLIM_INFINITY, false}}) {
        if (before.rlim_max != RLIM_INFINITY &&
            (c.limit == RLIM_INFINITY || c.limit > before.rlim_max)) {
            continue; // beyond what this process may raise its limit to
        }
        SCOPED_TRACE(std::to_string(c.limit));
        rlimit limit = before;
        // Only the soft limit moves. An unprivileged process could not raise a lowered hard limit
        // again.
        limit.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_STACK, &limit), 0);
        const bool small = app::mainStackIsSmall();
        // Put back before the result is checked, so the tiny limit covers just the one call.
        ASSERT_EQ(setrlimit(RLIMIT_STACK, &before), 0);
        EXPECT_EQ(small, c.small);
    }
}
