// Quaternion algebra. Results are new quaternions (rotate: a new vector); operands stay
// unchanged. `normal` alone may hand back its argument.

#include "Math/Quat.h"

#include <cmath>

#include "Math/Operands.h"

namespace Math {

using Operands::make;
using Operands::read;

namespace {

// Absolute threshold on lengths: an axis shorter than this is no axis.
constexpr double DoubleEpsilon = 0x1p-52;

Plain::Quat angleAxisOf(double angle, const Plain::Vec3& axis) {
    double length = Plain::length(axis);
    if (length < DoubleEpsilon) return {0, 0, 0, 1};  // a NaN length goes on
    double inversenorm = 1 / length;
    double coshalfangle = std::cos(0.5 * angle);
    double sinhalfangle = std::sin(0.5 * angle);
    return {(axis.x * sinhalfangle) * inversenorm, (axis.y * sinhalfangle) * inversenorm,
            (axis.z * sinhalfangle) * inversenorm, coshalfangle};
}

}  // namespace

std::shared_ptr<Quat> Quat::fromXYZW(double x, double y, double z, double w) {
    auto q = std::make_shared<Quat>();  // object and reference count in one allocation
    q->m_x = x;
    q->m_y = y;
    q->m_z = z;
    q->m_w = w;
    return q;
}

std::shared_ptr<Quat> Quat::angleAxis(double angle, std::shared_ptr<Vec3> axis) {
    return make(angleAxisOf(angle, read(axis, "Math::Quat::angleAxis", "axis")));
}

std::shared_ptr<Quat> Quat::fromTo(std::shared_ptr<Vec3> from, std::shared_ptr<Vec3> to) {
    Plain::Vec3 a = read(from, "Math::Quat::fromTo", "from");
    Plain::Vec3 b = read(to, "Math::Quat::fromTo", "to");
    double length1 = Plain::length(a);
    double length2 = Plain::length(b);
    Plain::Vec3 axis1 = Plain::cross(a, b);
    double axisLength = Plain::length(axis1);
    double dotProduct = Plain::dot(a, b);

    // (Anti)parallel, by an absolute threshold: no turn, or a half turn about any perpendicular.
    if (axisLength < DoubleEpsilon) {
        if (dotProduct > 0) return fromXYZW(0, 0, 0, 1);
        Plain::Vec3 axis2 = Plain::orthogonalUnitVector(a);
        return fromXYZW(axis2.x, axis2.y, axis2.z, 0);
    }

    // fmax ignores a NaN, so a NaN cosine becomes -1.
    double cosAngle = dotProduct / (length1 * length2);
    double angle = std::acos(std::fmin(1.0, std::fmax(-1.0, cosAngle)));
    return make(angleAxisOf(angle, axis1));
}

std::shared_ptr<Quat> Quat::normal(std::shared_ptr<Quat> q) {
    Plain::Quat n = read(q, "Math::Quat::normal", "q");
    if (!Plain::normalize(n)) return q;  // the norm is zero or NaN: the argument itself
    return make(n);
}

std::shared_ptr<Vec3> Quat::rotate(std::shared_ptr<Vec3> v) const {
    Plain::Vec3 vector = read(v, "Math::Quat::rotate", "v");
    return make(Plain::rotate(read(*this), vector));
}

std::shared_ptr<Quat> Quat::conj() const { return make(Plain::conj(read(*this))); }

std::shared_ptr<Quat> Quat::inverse() const { return make(Plain::inverse(read(*this))); }

}  // namespace Math
