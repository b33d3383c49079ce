#pragma once
// Counts heap allocations made through operator new in the benchmark program.

#include <cstdint>

namespace Kelvo::Bench {

std::uint64_t allocationCount();

// Allocations made while it lives.
class AllocationScope {
public:
    AllocationScope() : m_start(allocationCount()) {}
    std::uint64_t count() const { return allocationCount() - m_start; }

private:
    std::uint64_t m_start;
};

}  // namespace Kelvo::Bench
