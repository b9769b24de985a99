// SPDX-License-Identifier: GPL-3.0-or-later
#include "allocationcounter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer brings its own malloc family, so the replacements below must stay out;
// allocationCount() then stays at 0.
#define VELMORA_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with &&, since a preprocessor without __has_feature cannot parse the
// call.
#define VELMORA_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef VELMORA_COUNT_ALLOCATIONS
#define VELMORA_COUNT_ALLOCATIONS 1
#endif

namespace {
// Constant-initialised, so a malloc that runs before the dynamic initialisers already finds a
// valid counter.
std::atomic<long> count{0};
}  // namespace

#if VELMORA_COUNT_ALLOCATIONS
// glibc's own allocator under its internal names; the public names below
// count and forward to them.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
    // Relaxed is enough: only the total matters, and no other data is published through it.
    count.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    count.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
// Counts one per call, also when the block could grow in place.
void* realloc(void* p, std::size_t n) {
    count.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) {
    __libc_free(p);
}
}
#endif

namespace velmora::testing {

long allocationCount() {
    return count.load(std::memory_order_relaxed);
}
bool allocationCounting() {
    return VELMORA_COUNT_ALLOCATIONS != 0;
}

}  // namespace velmora::testing
