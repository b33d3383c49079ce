#pragma once
// Collects error records in the order they are reported. The host creates one and shares it
// with the evaluator.

#include <cstddef>
#include <memory>
#include <vector>

#include "kelvo.error/Error.h"

namespace Kelvo {

using Errors = std::vector<std::shared_ptr<Error>>;

class ErrorReporter {
public:
    // Appends the record as given: the same record twice is stored twice, and an empty pointer
    // is stored as an empty entry, so readers must allow for one.
    void reportError(std::shared_ptr<Error> error) { m_errors.push_back(std::move(error)); }

    const Errors& getErrors() const { return m_errors; }
    std::size_t getErrorCount() const { return m_errors.size(); }
    Errors::const_iterator begin() const { return m_errors.begin(); }
    Errors::const_iterator end() const { return m_errors.end(); }

private:
    Errors m_errors;
};

}  // namespace Kelvo
