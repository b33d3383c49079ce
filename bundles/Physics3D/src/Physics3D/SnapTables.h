#pragma once
// The tables of one snapping run, made in the snapper's arena when the run starts and dropped
// with it when the run ends: the snapper keeps nothing from one run to the next. The frames and
// mate states themselves, which are held by shared pointers, lie side by side in chunks on the
// heap instead, so that a frame that a caller still holds outlives the run safely.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <new>
#include <utility>
#include <vector>

#include "kelvo.runtime/AddressTable.h"

namespace Physics3D {

template <typename T>
using ArenaVector = std::pmr::vector<T>;

// Positions by address (of an object, or of a class's type information), in the arena.
using PositionIndex =
    Kelvo::Core::AddressTable<std::size_t, std::pmr::polymorphic_allocator<std::pair<const void*, std::size_t>>>;

// kChunk values side by side, each made in place as it is added and destroyed with the chunk.
template <typename Value, std::size_t kChunk>
class Chunk {
public:
    Chunk() {}  // leaves the storage as it is: a value is made when it is added
    ~Chunk() {
        for (std::size_t i = 0; i < m_used; ++i) std::launder(reinterpret_cast<Value*>(m_storage) + i)->~Value();
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    Value* slots() { return reinterpret_cast<Value*>(m_storage); }
    std::size_t& used() { return m_used; }

private:
    std::size_t m_used = 0;
    alignas(Value) std::byte m_storage[kChunk * sizeof(Value)];
};

// Entries keyed by object identity, visited in the order they were first inserted, so that a
// model always snaps the same way. A key is its object's address, owning nothing: the model
// outlives the run. The values lie in chunks, in insertion order, so that a pass over them reads
// memory in order; each entry's value shares ownership of its chunk. The first few chunks hold
// kSmall values each (at most a kilobyte: the allocator's quick path), the others kLarge.
template <typename Key, typename Value, std::size_t kSmall, std::size_t kLarge>
class IdentityTable {
public:
    using Entry = std::pair<const Key*, std::shared_ptr<Value>>;

    explicit IdentityTable(std::pmr::memory_resource* arena) : m_entries(arena), m_positions(arena) {
        m_entries.reserve(16);
    }

    // Adds the entry, with a value made from `argument`, unless the key is already present
    // (the first entry keeps its place); returns the new value or null. The key must be set.
    template <typename Argument>
    Value* insert(const Key* key, Argument&& argument) {
        std::size_t& position = m_positions.findOrAdd(key, m_entries.size());
        if (position != m_entries.size()) return nullptr;
        if (m_next == m_end) {
            if (m_chunks++ < kSmallChunks)
                addChunk<kSmall>();
            else
                addChunk<kLarge>();
        }
        Value* value = ::new (static_cast<void*>(m_next++)) Value(std::forward<Argument>(argument));
        ++*m_used;
        m_entries.emplace_back(key, std::shared_ptr<Value>(m_chunk, value));
        return value;
    }
    // The value stored under the key, or null (always for a null key).
    const std::shared_ptr<Value>* find(const Key* key) const {
        const std::size_t* found = m_positions.find(key);
        return found ? &m_entries[*found].second : nullptr;
    }
    std::size_t size() const { return m_entries.size(); }
    typename ArenaVector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    typename ArenaVector<Entry>::const_iterator end() const { return m_entries.end(); }

private:
    static constexpr std::size_t kSmallChunks = 4;

    template <std::size_t kChunk>
    void addChunk() {
        auto chunk = std::make_shared<Chunk<Value, kChunk>>();
        m_next = chunk->slots();
        m_end = m_next + kChunk;
        m_used = &chunk->used();
        m_chunk = std::move(chunk);
    }

    ArenaVector<Entry> m_entries;
    PositionIndex m_positions;
    std::shared_ptr<void> m_chunk;  // the chunk that values go into; the entries hold the others
    Value* m_next = nullptr;        // its next free slot
    Value* m_end = nullptr;
    std::size_t* m_used = nullptr;  // its count of values made
    std::size_t m_chunks = 0;
};

}  // namespace Physics3D
