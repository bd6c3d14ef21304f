// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/alloc/allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Trivial, so neither needs constructing before the first allocation.
thread_local uint64_t threadCount = 0;
std::atomic<uint64_t> processCount{0};

// Runs before the memory is asked for, so a request that fails counts as well. Relaxed order is
// enough, as the total guards no other data; the thread's own count needs no atomic.
inline void counted() {
    ++threadCount;
    processCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace alloc_count {

uint64_t thisThread() {
    return threadCount;
}

// Includes threads that have ended, whose own counts are gone. While others still run, the value
// is only that of the moment.
uint64_t everyThread() {
    return processCount.load(std::memory_order_relaxed);
}

} // namespace alloc_count

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define COUNT_OPERATOR_NEW_ONLY
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define COUNT_OPERATOR_NEW_ONLY
#endif

#ifdef COUNT_OPERATOR_NEW_ONLY

// The sanitizer's own malloc stays in place; operator new is counted on its
// way there.
namespace {

void* allocate(std::size_t bytes) {
    counted();
    // malloc may answer a request for 0 bytes with null, but operator new must not, so 0 becomes
    // 1.
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t bytes, std::align_val_t alignment) {
    counted();
    const auto a = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at 64 become 163 /
    // 64 * 64 = 128.
    if (void* p = std::aligned_alloc(a, (bytes + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t bytes) {
    return allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return allocate(bytes);
}
// The nothrow forms hand a failure back as null, so they cannot go through allocate, which throws.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    counted();
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    counted();
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new(std::size_t bytes, std::align_val_t alignment) {
    return allocateAligned(bytes, alignment);
}
void* operator new[](std::size_t bytes, std::align_val_t alignment) {
    return allocateAligned(bytes, alignment);
}
// Both malloc and aligned_alloc memory goes back through free, so one body serves all the forms of
// delete. Releases are not counted; the counts only rise.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#else

// glibc's allocator under its own names; operator new ends up here too.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

// Must call the __libc_ name: a plain malloc here would call itself. free is not replaced, since
// the memory still comes from glibc's own heap.
void* malloc(std::size_t bytes) {
    counted();
    return __libc_malloc(bytes);
}
void* calloc(std::size_t n, std::size_t bytes) {
    counted();
    return __libc_calloc(n, bytes);
}
// Each call counts once, whether the block grows, shrinks or stays where it is.
void* realloc(void* p, std::size_t bytes) {
    counted();
    return __libc_realloc(p, bytes);
}
void* memalign(std::size_t alignment, std::size_t bytes) {
    counted();
    return __libc_memalign(alignment, bytes);
}
void* aligned_alloc(std::size_t alignment, std::size_t bytes) {
    counted();
    return __libc_memalign(alignment, bytes);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t bytes) {
    counted();
    void* p = __libc_memalign(alignment, bytes);
    // The failure is told by the return value, and the caller's pointer is left as it was.
    if (p == nullptr) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
}

#endif
