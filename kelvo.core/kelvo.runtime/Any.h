#pragma once
// The dynamic value that crosses every boundary between model objects, the evaluator and Python.

#include "kelvo.runtime/Config.h"  // first: the language check

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Kelvo {
class ModelDeclaration;
using ModelDeclPtr = std::shared_ptr<ModelDeclaration>;
}  // namespace Kelvo

namespace Kelvo::Core {

class Object;
class ObjectRelease;
using ObjectPtr = std::shared_ptr<Object>;

// The numeric values are part of the interface (Python exports them as AnyType_<Kind>).
enum class AnyType : std::int32_t { Int = 0, Real = 1, Bool = 2, String = 3, Object = 4, Array = 5, Undefined = 6 };

class Any {
public:
    // Undefined.
    Any() = default;
    Any(double value) : m_type(AnyType::Real), m_value(value) {}
    Any(bool value) : m_type(AnyType::Bool), m_value(value) {}
    // Strings and lists are taken by value: an rvalue is moved in, an lvalue copied.
    Any(std::string value) : m_type(AnyType::String), m_value(std::move(value)) {}
    Any(std::vector<Any> value) : m_type(AnyType::Array), m_value(std::move(value)) {}
    // Takes the pointer over, leaving the caller's empty; an empty pointer gives Undefined.
    Any(ObjectPtr&& object);

    // Every integer type but bool is an Int, so that Any(1) is not ambiguous.
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Any(T value) : m_type(AnyType::Int), m_value(static_cast<std::int64_t>(value)) {}
    // A string literal is a String, not a Bool.
    Any(const char* text) : Any(std::string(text)) {}
    // Pointers to model classes are Objects (copied from an lvalue, moved from an rvalue).
    template <typename T, std::enable_if_t<std::is_base_of_v<Object, T>, int> = 0>
    Any(std::shared_ptr<T> object) : Any(ObjectPtr(std::move(object))) {}

    static Any fromString(std::string value) { return Any(std::move(value)); }
    static Any fromArray(std::vector<Any> value) { return Any(std::move(value)); }
    static Any fromObject(ObjectPtr value) { return Any(std::move(value)); }

    AnyType getType() const { return m_type; }
    bool isReal() const { return m_type == AnyType::Real; }
    bool isInt() const { return m_type == AnyType::Int; }
    bool isBool() const { return m_type == AnyType::Bool; }
    bool isString() const { return m_type == AnyType::String; }
    bool isObject() const { return m_type == AnyType::Object; }
    bool isArray() const { return m_type == AnyType::Array; }
    bool isUndefined() const { return m_type == AnyType::Undefined; }

    // Each throws std::runtime_error ("Any does not represent a Real", ...) on another kind.
    double asReal() const;  // an Int is converted
    std::int64_t asInt() const;
    bool asBool() const;
    std::string asString() const;
    const std::vector<Any>& asArray() const;  // no copy
    ObjectPtr asObject() const;

    static const char* typeToString(const AnyType& type);
    const char* typeAsString() const { return typeToString(m_type); }

    // Ints never equal Reals; objects compare by identity; arrays element by element.
    bool operator==(const Any& other) const;
    bool operator!=(const Any& other) const { return !(*this == other); }

private:
    friend class ObjectRelease;  // drops the objects of a dying object's values in place

    AnyType m_type = AnyType::Undefined;
    // The alternative always matches m_type; Undefined holds an empty object pointer.
    std::variant<ObjectPtr, double, std::int64_t, bool, std::string, std::vector<Any>> m_value;
};

std::ostream& operator<<(std::ostream& out, const Any& value);

}  // namespace Kelvo::Core
