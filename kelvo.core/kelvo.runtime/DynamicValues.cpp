/*
 * Looks keys up, and stores values, in a list of entries kept in insertion order. position serves
 * both find and set: it scans the list while the map is small and reads the hash index once set
 * has built it.
 */
#include "kelvo.runtime/DynamicValues.h"

namespace Kelvo::Core {

std::size_t DynamicValues::position(const std::string& key) const {
    if (m_index) {
        auto found = m_index->find(key);
        return found == m_index->end() ? kAbsent : found->second;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first == key) return i;
    return kAbsent;
}

const Any* DynamicValues::find(const std::string& key) const {
    std::size_t at = position(key);
    return at == kAbsent ? nullptr : &m_entries[at].second;
}

void DynamicValues::set(const std::string& key, Any&& value) {
    std::size_t at = position(key);
    if (at != kAbsent) {
        m_entries[at].second = std::move(value);
        return;
    }
    m_entries.emplace_back(key, std::move(value));
    if (m_index) {
        m_index->emplace(key, m_entries.size() - 1);
    } else if (m_entries.size() > kLinearSearchLimit) {
        m_index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
        for (std::size_t i = 0; i < m_entries.size(); ++i) m_index->emplace(m_entries[i].first, i);
    }
}

}  // namespace Kelvo::Core
