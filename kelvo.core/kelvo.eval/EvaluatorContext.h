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
    std::optional<FactoryMethod> lookup(std::string key) const {
        auto found = m_registeredFactories.find(key);
        if (found == m_registeredFactories.end()) return std::nullopt;
        return found->second;
    }

    Any callStaticMethod(std::string key, std::vector<Any> args) const {
        auto found = m_staticMethods.find(key);
        return found == m_staticMethods.end() ? Any() : found->second(std::move(args));
    }

    Any callBinaryOperator(std::string key, Any lhs, Any rhs) const {
        auto found = m_binaryOperatorMethods.find(key);
        return found == m_binaryOperatorMethods.end() ? Any() : found->second(std::move(lhs), std::move(rhs));
    }

    Any callUnaryOperator(std::string key, Any operand) const {
        auto found = m_unaryOperatorMethods.find(key);
        return found == m_unaryOperatorMethods.end() ? Any() : found->second(std::move(operand));
    }

private:
    std::unordered_map<std::string, FactoryMethod> m_registeredFactories;
    std::unordered_map<std::string, StaticMethod> m_staticMethods;
    std::unordered_map<std::string, BinaryOperatorMethod> m_binaryOperatorMethods;
    std::unordered_map<std::string, UnaryOperatorMethod> m_unaryOperatorMethods;
};

}  // namespace Kelvo::Core
