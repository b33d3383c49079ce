// The counting program's allocation functions; the timed program keeps the system's own.

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

static_assert(Kelvo::Bench::kCountsAllocations, "build the counter with KELVO_BENCH_COUNT_ALLOCATIONS");

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}

namespace Kelvo::Bench {
std::uint64_t allocationCount() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace Kelvo::Bench

// Replaces the program's global allocation functions (the aligned and nothrow forms forward here).
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
