#pragma once
// What the registry answered for each declaration during one run of the evaluator, by the
// declaration's address. An open-addressing table: it keeps its storage from run to run, so that
// a run that meets the same declarations as the last one allocates nothing.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Kelvo::Core {

template <typename Answer>
class DeclarationLookups {
public:
    // The answer kept for the declaration, or null when there is none yet.
    const Answer* find(const void* declaration) const {
        if (m_used == 0) return nullptr;
        for (std::size_t slot = start(declaration);; slot = next(slot)) {
            if (m_slots[slot].first == declaration) return &m_slots[slot].second;
            if (!m_slots[slot].first) return nullptr;
        }
    }

    // Keeps the answer for a declaration that has none yet.
    const Answer& insert(const void* declaration, Answer answer) {
        if (2 * (m_used + 1) > m_slots.size()) grow();
        std::size_t slot = start(declaration);
        while (m_slots[slot].first) slot = next(slot);
        m_slots[slot] = {declaration, std::move(answer)};
        ++m_used;
        return m_slots[slot].second;
    }

    void clear() {
        if (m_used == 0) return;
        for (auto& slot : m_slots) slot = {};
        m_used = 0;
    }

private:
    // Declarations are allocated far apart: the address's bits above the alignment, spread.
    std::size_t start(const void* declaration) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(declaration) >> 4);
        return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull >> 32) & (m_slots.size() - 1);
    }
    std::size_t next(std::size_t slot) const { return (slot + 1) & (m_slots.size() - 1); }

    // Doubles the table (at least 32 slots) and puts every kept answer back.
    void grow() {
        std::vector<std::pair<const void*, Answer>> kept;
        kept.swap(m_slots);
        m_slots.resize(kept.empty() ? 32 : 2 * kept.size());
        m_used = 0;
        for (auto& [declaration, answer] : kept)
            if (declaration) insert(declaration, std::move(answer));
    }

    std::vector<std::pair<const void*, Answer>> m_slots;  // a size that is a power of two; null: free
    std::size_t m_used = 0;
};

}  // namespace Kelvo::Core
