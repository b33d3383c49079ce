#pragma once
// What an evaluation made, as one line a test compares.

#include <cstddef>
#include <sstream>
#include <string>

#include "kelvo.runtime/Object.h"

namespace Kelvo::Testing {

// "name{key value, ...}" of an object and what it holds, a real as printed.
inline std::string describe(const Core::Any& value, int depth = 0) {
    if (value.isUndefined()) return "undefined";
    if (value.isReal()) {
        std::ostringstream text;
        text << value.asReal();
        return text.str();
    }
    const Core::ObjectPtr object = value.asObject();
    if (!object) return "?";
    std::string text = object->getName() + "{";
    Core::EntryList entries;
    object->extractEntriesTo(entries);
    for (std::size_t i = 0; i < entries.size(); ++i)
        text += (i ? ", " : "") + entries[i].first + " " + (depth < 4 ? describe(entries[i].second, depth + 1) : "...");
    return text + "}";
}

}  // namespace Kelvo::Testing
