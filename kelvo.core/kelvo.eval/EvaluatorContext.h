#pragma once
// The registry between the bundles and the evaluator. Header-only: every module carries its
// own copy of this code, and all copies work on the one context the host created.
//
// Keys (byte for byte):
//   factory         "Math::Vec3"                        namespace parts and name joined by "::"
//   static method   "Math::Vec3::fromXYZ"               factory key, "::", method name
//   operator        "Math::operator_*::Real::Math.Quat" namespace, "::operator_", symbol, then
//                                                       "::" and each operand's type name (dots)

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kelvo.runtime/Any.h"

namespace Kelvo::Core {

// Plain function pointers, so that an entry can point into any module.
using FactoryMethod = ObjectPtr (*)();
using StaticMethod = Any (*)(std::vector<Any> args);
using BinaryOperatorMethod = Any (*)(Any lhs, Any rhs);
using UnaryOperatorMethod = Any (*)(Any operand);

class ExpressionEvaluator;

class EvaluatorContext {
public:
    // A later registration under the same key replaces the earlier one.
    void registerFactory(const char* key, FactoryMethod factory) { m_registeredFactories[key] = factory; }
    void registerStaticMethod(const char* key, StaticMethod method) { m_staticMethods[key] = method; }
    void registerBinaryOperatorMethod(const char* key, BinaryOperatorMethod method) {
        m_binaryOperatorMethods[key] = method;
    }
    void registerUnaryOperatorMethod(const char* key, UnaryOperatorMethod method) {
        m_unaryOperatorMethods[key] = method;
    }

    // A miss is not an error here: empty or Undefined, without a log.
    std::optional<FactoryMethod> lookup(std::string key) const { return findFactory(key); }

    Any callStaticMethod(std::string key, std::vector<Any> args) const {
        auto method = findStaticMethod(key);
        return method ? (*method)(std::move(args)) : Any();
    }

    Any callBinaryOperator(std::string key, Any lhs, Any rhs) const {
        auto method = findBinaryOperator(key);
        return method ? (*method)(std::move(lhs), std::move(rhs)) : Any();
    }

    Any callUnaryOperator(std::string key, Any operand) const {
        auto method = findUnaryOperator(key);
        return method ? (*method)(std::move(operand)) : Any();
    }

private:
    // The expression evaluator finds the registered functions themselves, once per declaration and run.
    friend class ExpressionEvaluator;

    // The registered function, found without copying the key; empty on a miss.
    std::optional<FactoryMethod> findFactory(const std::string& key) const { return find(m_registeredFactories, key); }
    std::optional<StaticMethod> findStaticMethod(const std::string& key) const { return find(m_staticMethods, key); }
    std::optional<BinaryOperatorMethod> findBinaryOperator(const std::string& key) const {
        return find(m_binaryOperatorMethods, key);
    }
    std::optional<UnaryOperatorMethod> findUnaryOperator(const std::string& key) const {
        return find(m_unaryOperatorMethods, key);
    }

    template <typename Function>
    static std::optional<Function> find(const std::unordered_map<std::string, Function>& table,
                                        const std::string& key) {
        auto found = table.find(key);
        if (found == table.end()) return std::nullopt;
        return found->second;
    }

    std::unordered_map<std::string, FactoryMethod> m_registeredFactories;
    std::unordered_map<std::string, StaticMethod> m_staticMethods;
    std::unordered_map<std::string, BinaryOperatorMethod> m_binaryOperatorMethods;
    std::unordered_map<std::string, UnaryOperatorMethod> m_unaryOperatorMethods;
};

}  // namespace Kelvo::Core
