#pragma once
// What the declarations of a document are named after: its namespace and its source id. The
// document shares this record with the models and operator overloads linked to it, so that they
// keep their names when they outlive it.

#include <cstddef>
#include <string>
#include <vector>

namespace Kelvo {

struct DocumentNames {
    std::string source_id;
    std::vector<std::string> namespace_segments;

    // The segments from `first` on, joined by the separator; empty when there are none.
    std::string join(std::size_t first, const std::string& separator) const {
        std::string text;
        for (std::size_t i = first; i < namespace_segments.size(); ++i) {
            if (i > first) text += separator;
            text += namespace_segments[i];
        }
        return text;
    }
};

}  // namespace Kelvo
