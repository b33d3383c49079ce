#include "Math/Operands.h"

#include <stdexcept>
#include <string>

namespace Math::Operands {

void throwEmpty(const char* operation, const char* name) {
    throw std::runtime_error(std::string(operation) + ": " + name + " is empty");
}

void requireValues(const std::vector<double>& values, std::size_t needed, const char* operation, const char* name) {
    if (values.size() >= needed) return;
    throw std::runtime_error(std::string(operation) + ": " + name + " holds " + std::to_string(values.size()) +
                             (values.size() == 1 ? " value, needs " : " values, needs ") + std::to_string(needed));
}

}  // namespace Math::Operands
