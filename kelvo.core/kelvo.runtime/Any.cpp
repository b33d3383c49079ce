/*
 * Implements the accessors, kind names, equality and stream output of `Any`. Each accessor checks
 * `m_type` before reading the variant, so asking for the wrong kind gives a `std::runtime_error`
 * with a readable message. Stream output calls the accessor matching the stored kind and recurses
 * into arrays.
 */
#include "kelvo.runtime/Any.h"

#include <ostream>
#include <stdexcept>

#include "kelvo.runtime/Object.h"

namespace Kelvo::Core {

// An empty pointer leaves the defaults in place, so the value is Undefined.
Any::Any(ObjectPtr&& object) {
    if (object) {
        m_type = AnyType::Object;
        m_value = std::move(object);
    }
}

double Any::asReal() const {
    if (m_type == AnyType::Real) return std::get<double>(m_value);
    // Int is widened to double. Magnitudes above 2^53 round to the nearest representable double.
    if (m_type == AnyType::Int) return static_cast<double>(std::get<std::int64_t>(m_value));
    throw std::runtime_error("Any does not represent a Real");
}

std::int64_t Any::asInt() const {
    if (m_type != AnyType::Int) throw std::runtime_error("Any does not represent an Int");
    return std::get<std::int64_t>(m_value);
}

bool Any::asBool() const {
    if (m_type != AnyType::Bool) throw std::runtime_error("Any does not represent a Bool");
    return std::get<bool>(m_value);
}

std::string Any::asString() const {
    if (m_type != AnyType::String) throw std::runtime_error("Any does not represent a String");
    // Returns a copy of the stored string.
    return std::get<std::string>(m_value);
}

const std::vector<Any>& Any::asArray() const {
    if (m_type != AnyType::Array) throw std::runtime_error("Any does not represent an Array");
    // Returns a reference into this value, valid only while this `Any` lives and is not
    // reassigned.
    return std::get<std::vector<Any>>(m_value);
}

// Hands out a shared pointer, so the caller becomes a co-owner of the object.
ObjectPtr Any::asObject() const {
    if (m_type != AnyType::Object) throw std::runtime_error("Any does not represent an Object");
    return std::get<ObjectPtr>(m_value);
}

const char* Any::typeToString(const AnyType& type) {
    switch (type) {
        case AnyType::Int: return "Int";
        case AnyType::Real: return "Real";
        case AnyType::Bool: return "Bool";
        case AnyType::String: return "String";
        case AnyType::Object: return "Object";
        case AnyType::Array: return "Array";
        case AnyType::Undefined: return "Undefined";
    }
    // Reached only for enum values outside the listed kinds.
    throw std::runtime_error("typeToString called with unknown value " +
                             std::to_string(static_cast<std::int32_t>(type)));
}

bool Any::operator==(const Any& other) const {
    // Comparing a value with itself takes a shortcut and skips the variant comparison.
    if (this == &other) return true;
    // Different kinds never compare equal, so Int 1 differs from Real 1.0.
    if (m_type != other.m_type) return false;
    // Same kind means same alternative; variant equality compares by value, and a
    // shared_ptr compares by address, which is identity for objects.
    return m_value == other.m_value;
}

std::ostream& operator<<(std::ostream& out, const Any& value) {
    switch (value.getType()) {
        case AnyType::Int: return out << value.asInt();
        case AnyType::Real: return out << value.asReal();
        // Booleans print as words, not as 1 or 0.
        case AnyType::Bool: return out << (value.asBool() ? "true" : "false");
        case AnyType::String: return out << value.asString();
        // The shared pointer's stream operator writes the object's address.
        case AnyType::Object: return out << value.asObject();
        // Example: an Array holding Int 1 and String "a" prints as "[1, a]". Nested arrays recurse
        // through this same operator.
        case AnyType::Array: {
            out << '[';
            const char* separator = "";
            for (const Any& element : value.asArray()) {
                out << separator << element;
                separator = ", ";
            }
            return out << ']';
        }
        // Undefined, like any out-of-range kind, falls through to the common output below the
        // switch.
        case AnyType::Undefined: break;
    }
    return out << "Undefined";
}

}  // namespace Kelvo::Core
