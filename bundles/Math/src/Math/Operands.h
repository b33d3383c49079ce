#pragma once
// Reading the operands of the Math operations into plain values and building their results.
//
// An empty shared pointer or a list shorter than an operation reads is refused with a
// std::runtime_error that names the operation and the argument ("Math::Vec3::cross: rhs is
// empty"), before anything is read. Read each operand in a statement of its own, so that the
// left one is checked first (the order in which function arguments are evaluated is unspecified).

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "Math/Kernels.h"
#include "Math/Matrix3x3.h"
#include "Math/Matrix4x4.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

namespace Math::Operands {

// Throws "<operation>: <name> is empty".
[[noreturn]] void throwEmpty(const char* operation, const char* name);

// Throws "<operation>: <prefix><i> holds <n> values, needs <needed>" for the first list i that is
// too short ("Math::Matrix3x3::fromRows: r1 holds 2 values, needs 3").
void requireValues(const char* operation, char prefix, std::size_t needed,
                   std::initializer_list<const std::vector<double>*> lists);

inline Plain::Vec3 read(const Vec3& v) { return {v.x(), v.y(), v.z()}; }
inline Plain::Quat read(const Quat& q) { return {q.x(), q.y(), q.z(), q.w()}; }

inline Plain::Mat3 read(const Matrix3x3& m) {
    return {{m.e00(), m.e01(), m.e02(), m.e10(), m.e11(), m.e12(), m.e20(), m.e21(), m.e22()}};
}

inline Plain::Mat4 read(const Matrix4x4& m) {
    return {{m.e00(), m.e01(), m.e02(), m.e03(), m.e10(), m.e11(), m.e12(), m.e13(), m.e20(), m.e21(), m.e22(), m.e23(),
             m.e30(), m.e31(), m.e32(), m.e33()}};
}

// The values of a shared operand, after checking that it holds an object.
template <typename T>
auto read(const std::shared_ptr<T>& object, const char* operation, const char* name) {
    if (!object) throwEmpty(operation, name);
    return read(*object);
}

// The values of both operands of a two-operand operation, the left one checked first.
template <typename L, typename R>
auto readBoth(const std::shared_ptr<L>& lhs, const std::shared_ptr<R>& rhs, const char* operation) {
    auto left = read(lhs, operation, "lhs");
    auto right = read(rhs, operation, "rhs");
    return std::make_pair(left, right);
}

inline std::shared_ptr<Vec3> make(const Plain::Vec3& v) { return Vec3::fromXYZ(v.x, v.y, v.z); }
inline std::shared_ptr<Quat> make(const Plain::Quat& q) { return Quat::fromXYZW(q.x, q.y, q.z, q.w); }

inline std::shared_ptr<Matrix3x3> make(const Plain::Mat3& m) {
    const double* e = m.e;
    return Matrix3x3::fromRowMajor(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

inline std::shared_ptr<Matrix4x4> make(const Plain::Mat4& m) {
    const double* e = m.e;
    return Matrix4x4::fromRowMajor(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12],
                                   e[13], e[14], e[15]);
}

}  // namespace Math::Operands
