// Quaternion algebra. Results are new quaternions (rotate: a new vector); operands stay
// unchanged. `normal` alone may hand back its argument.

#include "Math/Quat.h"

#include <cmath>

#include "Math/Operands.h"

namespace Math {

using Operands::make;
using Operands::read;

std::shared_ptr<Quat> Quat::fromXYZW(double x, double y, double z, double w) {
    auto q = std::make_shared<Quat>();  // object and reference count in one allocation
    q->m_x = x;
    q->m_y = y;
    q->m_z = z;
    q->m_w = w;
    return q;
}

std::shared_ptr<Quat> Quat::angleAxis(double angle, std::shared_ptr<Vec3> axis) {
    return make(Plain::angleAxis(angle, read(axis, "Math::Quat::angleAxis", "axis")));
}

std::shared_ptr<Quat> Quat::fromTo(std::shared_ptr<Vec3> from, std::shared_ptr<Vec3> to) {
    Plain::Vec3 a = read(from, "Math::Quat::fromTo", "from");
    Plain::Vec3 b = read(to, "Math::Quat::fromTo", "to");
    return make(Plain::fromTo(a, b));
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
