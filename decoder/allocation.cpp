// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The C library's allocator, seen through: every library in the decoder
// process (libjpeg, libpng, giflib, Qt) allocates through these, and a null
// answer is noted. The sanitizers bring their own allocator, and are left to it.
#include "decoder/allocation.h"

#include <atomic>
#include <cstddef>

namespace {
std::atomic<bool> failed{false};
} // namespace

bool allocationFailed()
{
    return failed.load(std::memory_order_relaxed);
}

void resetAllocationFailed()
{
    failed.store(false, std::memory_order_relaxed);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {
void* __libc_malloc(std::size_t size);                    // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size); // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* old, std::size_t size);        // NOLINT(bugprone-reserved-identifier)

void* malloc(std::size_t size)
{
    void* memory = __libc_malloc(size);
    if (memory == nullptr && size != 0) {
        failed.store(true, std::memory_order_relaxed);
    }
    return memory;
}

void* calloc(std::size_t count, std::size_t size) // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    void* memory = __libc_calloc(count, size);
    if (memory == nullptr && count != 0 && size != 0) {
        failed.store(true, std::memory_order_relaxed);
    }
    return memory;
}

void* realloc(void* old, std::size_t size) // NOLINT(readability-inconsistent-declaration-parameter-name)
{
    void* memory = __libc_realloc(old, size);
    if (memory == nullptr && size != 0) {
        failed.store(true, std::memory_order_relaxed);
    }
    return memory;
}
}
#endif
