// The free operators on shared Math objects. Operands stay unchanged; every result is new.

#include "Math/Operators.h"

#include "Math/Operands.h"

using Math::Operands::make;
using Math::Operands::read;
using Math::Operands::readBoth;
namespace Plain = Math::Plain;

using Vec3Ptr = std::shared_ptr<Math::Vec3>;
using QuatPtr = std::shared_ptr<Math::Quat>;
using Matrix3x3Ptr = std::shared_ptr<Math::Matrix3x3>;
using Matrix4x4Ptr = std::shared_ptr<Math::Matrix4x4>;

// ---- Vectors ----

Vec3Ptr operator+(const Vec3Ptr& lhs, const Vec3Ptr& rhs) {
    // readBoth reads both operands under one operation name; when both are empty, the tests see
    // lhs reported first, as in "operator*: lhs is empty".
    auto [l, r] = readBoth(lhs, rhs, "Math::Vec3::operator+");
    return make(Plain::add(l, r));
}

Vec3Ptr operator-(const Vec3Ptr& lhs, const Vec3Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Vec3::operator-");
    return make(Plain::subtract(l, r));
}

// Both scalar orders scale alike; only the operand named when it is empty differs, rhs here and
// lhs below.
Vec3Ptr operator*(double lhs, const Vec3Ptr& rhs) {
    return make(Plain::scale(read(rhs, "Math::Vec3::operator*", "rhs"), lhs));
}

Vec3Ptr operator*(const Vec3Ptr& lhs, double rhs) {
    return make(Plain::scale(read(lhs, "Math::Vec3::operator*", "lhs"), rhs));
}

// The dot product, the same value as lhs->dot(rhs).
double operator*(const Vec3Ptr& lhs, const Vec3Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Vec3::operator*");
    return Plain::dot(l, r);
}

Vec3Ptr operator/(const Vec3Ptr& lhs, double rhs) {
    return make(Plain::divide(read(lhs, "Math::Vec3::operator/", "lhs"), rhs));
}

Vec3Ptr operator-(const Vec3Ptr& operand) {
    return make(Plain::negate(read(operand, "Math::Vec3::operator-", "operand")));
}

// ---- Quaternions ----

QuatPtr operator*(const QuatPtr& lhs, double rhs) {
    return make(Plain::scale(read(lhs, "Math::Quat::operator*", "lhs"), rhs));
}

QuatPtr operator*(double lhs, const QuatPtr& rhs) {
    return make(Plain::scale(read(rhs, "Math::Quat::operator*", "rhs"), lhs));
}

// The Hamilton product keeps its operand order; quaternion products do not commute, so swapping
// lhs and rhs changes the result.
QuatPtr operator*(const QuatPtr& lhs, const QuatPtr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Quat::operator*");
    return make(Plain::product(l, r));
}

QuatPtr operator/(const QuatPtr& lhs, double rhs) {
    return make(Plain::divide(read(lhs, "Math::Quat::operator/", "lhs"), rhs));
}

// lhs times the inverse of rhs: the Hamilton product rhs⁻¹·lhs.
QuatPtr operator/(const QuatPtr& lhs, const QuatPtr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Quat::operator/");
    // rhs is inverted on its own before the product, so lhs enters it unchanged.
    return make(Plain::product(l, Plain::inverse(r)));
}

// Componentwise, like the vector sum; the result need not be a unit quaternion.
QuatPtr operator+(const QuatPtr& lhs, const QuatPtr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Quat::operator+");
    return make(Plain::add(l, r));
}

QuatPtr operator-(const QuatPtr& lhs, const QuatPtr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Quat::operator-");
    return make(Plain::subtract(l, r));
}

QuatPtr operator-(const QuatPtr& operand) {
    return make(Plain::negate(read(operand, "Math::Quat::operator-", "operand")));
}

// ---- Matrices ----

Matrix3x3Ptr operator+(const Matrix3x3Ptr& lhs, const Matrix3x3Ptr& rhs) {
    // Element by element: MatrixTest adds diag(1, 10, 100) to the 1-to-9 matrix and gets 2, 15 and
    // 109 on the diagonal.
    auto [l, r] = readBoth(lhs, rhs, "Math::Matrix3x3::operator+");
    return make(Plain::add(l, r));
}

Matrix3x3Ptr operator-(const Matrix3x3Ptr& lhs, const Matrix3x3Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Matrix3x3::operator-");
    return make(Plain::subtract(l, r));
}

// Each entry sums over k = 0, 1, 2 from the left; MatrixTest checks that 1 + 1e16 - 1e16 comes to
// 0, not 1.
Matrix3x3Ptr operator*(const Matrix3x3Ptr& lhs, const Matrix3x3Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Matrix3x3::operator*");
    return make(Plain::product(l, r));
}

// The matrix times a column vector: the 1-to-9 matrix times (1, 0, 0) gives its first column (1,
// 4, 7).
Vec3Ptr operator*(const Matrix3x3Ptr& lhs, const Vec3Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Matrix3x3::operator*");
    return make(Plain::product(l, r));
}

Matrix4x4Ptr operator+(const Matrix4x4Ptr& lhs, const Matrix4x4Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Matrix4x4::operator+");
    return make(Plain::add(l, r));
}

// Element by element, as in the 3x3 form.
Matrix4x4Ptr operator-(const Matrix4x4Ptr& lhs, const Matrix4x4Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Matrix4x4::operator-");
    return make(Plain::subtract(l, r));
}

// Sums run over k = 0 to 3 from the left; for transforms built by fromVec3Quat, preMult of the
// product applies lhs first, then rhs.
Matrix4x4Ptr operator*(const Matrix4x4Ptr& lhs, const Matrix4x4Ptr& rhs) {
    auto [l, r] = readBoth(lhs, rhs, "Math::Matrix4x4::operator*");
    return make(Plain::product(l, r));
}
