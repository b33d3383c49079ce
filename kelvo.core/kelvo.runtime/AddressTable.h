#pragma once
// Values by address, for tables keyed by the identity of an object or a declaration: one flat
// table with open addressing, at most half full, so that probes stay short and an empty slot
// always ends them. Clearing keeps the storage, so a table used again allocates nothing once it
// is large enough. A null address is no key: a free slot has it, so it is never found or stored.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Kelvo::Core {

template <typename Value, typename Allocator = std::allocator<std::pair<const void*, Value>>>
class AddressTable {
public:
    AddressTable() = default;
    explicit AddressTable(const Allocator& allocator) : m_slots(allocator) {}

    // The value stored under the key, or null (always for a null key).
    const Value* find(const void* key) const {
        if (m_used == 0 || !key) return nullptr;
        for (std::size_t slot = slotOf(key);; slot = next(slot)) {
            if (m_slots[slot].first == key) return &m_slots[slot].second;
            if (!m_slots[slot].first) return nullptr;
        }
    }

    // The value stored under the key, stored as `value` first when the key is new. A null key
    // is refused.
    Value& findOrAdd(const void* key, Value value) {
        if (!key) throw std::invalid_argument("AddressTable::findOrAdd expects an address as key, got null");
        if (2 * (m_used + 1) > m_slots.size()) grow();
        std::size_t slot = slotOf(key);
        for (; m_slots[slot].first; slot = next(slot))
            if (m_slots[slot].first == key) return m_slots[slot].second;
        m_slots[slot] = {key, std::move(value)};
        ++m_used;
        return m_slots[slot].second;
    }

    void clear() {
        if (m_used == 0) return;
        for (auto& slot : m_slots) slot = {};
        m_used = 0;
    }

private:
    // Multiplicative hashing: the address's bits above its 16-byte alignment times 2^64 / golden
    // ratio, the slot read from bit 32 of the product upwards, not from its top bits as Fibonacci
    // hashing proper reads it. Product bit 32 + j mixes the address bits 4 to 36 + j, which cover
    // the bits where the keys of one table differ.
    std::size_t slotOf(const void* key) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key) >> 4);
        return static_cast<std::size_t>(bits * 0x9E3779B97F4A7C15ull >> 32) & (m_slots.size() - 1);
    }
    std::size_t next(std::size_t slot) const { return (slot + 1) & (m_slots.size() - 1); }

    // Doubles the table (at least 32 slots) and puts every stored value back.
    void grow() {
        Slots kept(std::max<std::size_t>(32, 2 * m_slots.size()), m_slots.get_allocator());
        kept.swap(m_slots);
        m_used = 0;
        for (auto& [key, value] : kept)
            if (key) findOrAdd(key, std::move(value));
    }

    using Slots = std::vector<std::pair<const void*, Value>, Allocator>;
    Slots m_slots;  // a power of two in size; a slot without key is free
    std::size_t m_used = 0;
};

}  // namespace Kelvo::Core
