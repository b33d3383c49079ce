#pragma once
// The extra values of an object: everything stored under a name that no declared field takes.

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelvo.runtime/Any.h"

namespace Kelvo::Core {

class ObjectRelease;

// A string-keyed map that iterates in insertion order, so that listings and everything
// collected from them (initialisation, snapping) come out the same on every run.
// Small maps are searched linearly; a hash index is built once a map grows past a few
// entries, so that a bare object holding a whole model's values stays linear to fill.
class DynamicValues {
public:
    using Entry = std::pair<std::string, Any>;

    const Any* find(const std::string& key) const;
    // Inserts the value, or replaces the value already stored under the key.
    void set(const std::string& key, Any&& value);

    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
    std::size_t size() const { return m_entries.size(); }
    const Entry& at(std::size_t position) const { return m_entries[position]; }

private:
    friend class ObjectRelease;  // drops the objects among a dying object's values in place

    static constexpr std::size_t kLinearSearchLimit = 8;
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

    std::size_t position(const std::string& key) const;

    std::vector<Entry> m_entries;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> m_index;  // key -> position
};

}  // namespace Kelvo::Core
