/*
 * Throws the std::runtime_error messages of the Math operations, for an empty operand or a
 * too-short list, each led by the operation's name.
 */
#include "Math/Operands.h"

#include <stdexcept>
#include <string>

namespace Math::Operands {

void throwEmpty(const char* operation, const char* name) {
    throw std::runtime_error(std::string(operation) + ": " + name + " is empty");
}

void requireValues(const char* operation, char prefix, std::size_t needed,
                   std::initializer_list<const std::vector<double>*> lists) {
    std::size_t index = 0;
    for (const std::vector<double>* values : lists) {
        if (values->size() < needed)
            throw std::runtime_error(std::string(operation) + ": " + prefix + std::to_string(index) + " holds " +
                                     std::to_string(values->size()) + (values->size() == 1 ? " value" : " values") +
                                     ", needs " + std::to_string(needed));
        // Lists are named by position from 0: the second short row reads "r1 holds 2 values".
        ++index;
    }
}

}  // namespace Math::Operands
