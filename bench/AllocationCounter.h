#pragma once
// Allocation counts of a benchmark program.
//
// Every benchmark source is built twice: the timed program (`kelvo_X_bench`), where allocation is
// the system's own and nothing is counted, and the counting program (`kelvo_X_bench_allocations`,
// built with KELVO_BENCH_COUNT_ALLOCATIONS), whose operator new counts each allocation with an
// atomic add. The counting program's times include that add; read its counters, not its times.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace Kelvo::Bench {

#ifdef KELVO_BENCH_COUNT_ALLOCATIONS
inline constexpr bool kCountsAllocations = true;
// Allocations made through operator new so far in the program.
std::uint64_t allocationCount();
#else
inline constexpr bool kCountsAllocations = false;
inline std::uint64_t allocationCount() { return 0; }
#endif

// Allocations made while it lives (always 0 in the timed program).
class AllocationScope {
public:
    AllocationScope() : m_start(allocationCount()) {}
    std::uint64_t count() const { return allocationCount() - m_start; }

private:
    std::uint64_t m_start;
};

// In the counting program: sets the counter `name` to allocations / units and, when `expected`
// is given (not negative), fails the benchmark if the figure differs from it. In the timed
// program it does nothing, so that no allocation figure there reads as measured.
inline void reportAllocations(benchmark::State& state, const char* name, std::uint64_t allocations, double units,
                              double expected = -1) {
    if constexpr (kCountsAllocations) {
        const double perUnit = static_cast<double>(allocations) / units;
        state.counters[name] = perUnit;
        if (expected >= 0 && perUnit != expected) state.SkipWithError("unexpected number of allocations");
    }
}

}  // namespace Kelvo::Bench
