#pragma once
// Helpers of the Math tests: exact comparison of results (down to the sign of zero), the
// components of every Math class as one list, a registered context and a log capture.

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Math/Matrix3x3.h"
#include "Math/Matrix4x4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"
#include "kelvo.eval/EvaluatorContext.h"
#include "kelvo.testing/LogCapture.h"

#include "Math/MathRegistration.h"

namespace MathTesting {

using Kelvo::Core::Any;
using Values = std::vector<double>;

inline Values values(const Math::Vec3& v) { return {v.x(), v.y(), v.z()}; }
inline Values values(const Math::Quat& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Values values(const Math::Matrix3x3& m) {
    return {m.e00(), m.e01(), m.e02(), m.e10(), m.e11(), m.e12(), m.e20(), m.e21(), m.e22()};
}
inline Values values(const Math::Matrix4x4& m) {
    return {m.e00(), m.e01(), m.e02(), m.e03(), m.e10(), m.e11(), m.e12(), m.e13(),
            m.e20(), m.e21(), m.e22(), m.e23(), m.e30(), m.e31(), m.e32(), m.e33()};
}
template <typename T>
Values values(const std::shared_ptr<T>& object) {
    return values(*object);
}
// The qualified class and the components of a Math object held by a value.
inline std::string classOf(const Any& value) { return value.asObject()->getTypeList().back(); }
inline Values componentsOf(const Any& value) {
    Kelvo::Core::ObjectPtr object = value.asObject();
    if (auto v = std::dynamic_pointer_cast<Math::Vec3>(object)) return values(*v);
    if (auto q = std::dynamic_pointer_cast<Math::Quat>(object)) return values(*q);
    if (auto m = std::dynamic_pointer_cast<Math::Matrix3x3>(object)) return values(*m);
    if (auto m = std::dynamic_pointer_cast<Math::Matrix4x4>(object)) return values(*m);
    ADD_FAILURE() << "not a Math object with components";
    return {};
}

// The same double: equal with the same sign of zero, or both NaN.
inline bool same(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

inline std::string show(const Values& list) {
    std::ostringstream text;
    text << std::setprecision(17) << "(";
    for (std::size_t i = 0; i < list.size(); ++i) text << (i ? ", " : "") << list[i];
    return text.str() + ")";
}

// Every component exactly as expected.
inline ::testing::AssertionResult sameValues(const Values& actual, const Values& expected) {
    bool equal = actual.size() == expected.size();
    for (std::size_t i = 0; equal && i < actual.size(); ++i) equal = same(actual[i], expected[i]);
    if (equal) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << show(actual) << " is not exactly " << show(expected);
}

// Every component within `tolerance` of the expected one ("up to rounding").
inline ::testing::AssertionResult nearValues(const Values& actual, const Values& expected, double tolerance = 1e-12) {
    bool near = actual.size() == expected.size();
    for (std::size_t i = 0; near && i < actual.size(); ++i) near = std::fabs(actual[i] - expected[i]) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << show(actual) << " is not within " << tolerance << " of " << show(expected);
}

inline std::shared_ptr<Math::Vec3> vec(double x, double y, double z) { return Math::Vec3::fromXYZ(x, y, z); }
inline std::shared_ptr<Math::Quat> quat(double x, double y, double z, double w) {
    return Math::Quat::fromXYZW(x, y, z, w);
}

// One context for the whole test program: registration also fills the program's method tables.
inline const Kelvo::Core::EvaluatorContext& registeredContext() {
    static Kelvo::Core::EvaluatorContext context = [] {
        Kelvo::Core::EvaluatorContext c;
        Math_register_factories(&c);
        return c;
    }();
    return context;
}

using Kelvo::Testing::LogCapture;

}  // namespace MathTesting
