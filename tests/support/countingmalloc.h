#pragma once

// Counts every heap allocation of the program, Qt's included: malloc,
// calloc and realloc of the C library are replaced by counting ones that
// hand on to glibc's own. Include this header in exactly one source file of
// a test or benchmark program; nothing else in tests/support includes it.

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace velmora::testing {
inline std::atomic<long long> heapAllocations{0};
}  // namespace velmora::testing

extern "C" {
void* malloc(std::size_t n) {
    velmora::testing::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    velmora::testing::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    velmora::testing::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}
