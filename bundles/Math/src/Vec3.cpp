// Vector algebra. Every result is a new vector; operands stay unchanged.

#include "Math/Vec3.h"

#include "Math/Operands.h"

namespace Math {

using Operands::make;
using Operands::read;

std::shared_ptr<Vec3> Vec3::fromXYZ(double x, double y, double z) {
    auto v = std::make_shared<Vec3>();  // object and reference count in one allocation
    v->m_x = x;
    v->m_y = y;
    v->m_z = z;
    return v;
}

// Each call builds a new vector, so a caller may change the result without changing any other axis
// handed out.
std::shared_ptr<Vec3> Vec3::X_AXIS() { return fromXYZ(1, 0, 0); }
std::shared_ptr<Vec3> Vec3::Y_AXIS() { return fromXYZ(0, 1, 0); }
std::shared_ptr<Vec3> Vec3::Z_AXIS() { return fromXYZ(0, 0, 1); }

double Vec3::length() const { return Plain::length(read(*this)); }

std::shared_ptr<Vec3> Vec3::normal() const { return make(Plain::normal(read(*this))); }

double Vec3::dot(std::shared_ptr<Vec3> rhs) const {
    // An empty rhs throws "Math::Vec3::dot: rhs is empty" before any product is formed.
    Plain::Vec3 r = read(rhs, "Math::Vec3::dot", "rhs");
    return Plain::dot(read(*this), r);
}

std::shared_ptr<Vec3> Vec3::cross(std::shared_ptr<Vec3> rhs) const {
    // cross keeps the right-hand order: (3, 4, 0) x (1, 2, 3) gives (12, -9, 2).
    Plain::Vec3 r = read(rhs, "Math::Vec3::cross", "rhs");
    return make(Plain::cross(read(*this), r));
}

std::shared_ptr<Vec3> Vec3::getOrthogonalUnitVector() const { return make(Plain::orthogonalUnitVector(read(*this))); }

}  // namespace Math
