#pragma once
// The rigid transform of mate snapping: a position and a rotation held as plain values, composed
// through the 4x4 matrix kernels of the Math bundle. Nothing here allocates.
//
// Poses are named as in KDL: X_A_B is frame B expressed in frame A, so X_A_C = X_A_B * X_B_C.
// A transform maps a point x to R(q)·x + p, with q the rotation made unit; a * b applies b first.

#include <memory>

#include "Math/Kernels.h"
#include "Math/Quat.h"
#include "Math/Vec3.h"

namespace Physics3D {

class AffineTransform {
public:
    // The identity: position (0, 0, 0), rotation (0, 0, 0, 1).
    AffineTransform() = default;
    AffineTransform(const Math::Plain::Vec3& position, const Math::Plain::Quat& rotation)
        : m_position(position), m_rotation(rotation) {}
    // The values of the given objects; an empty part stands for the origin or the identity.
    AffineTransform(const std::shared_ptr<Math::Vec3>& position, const std::shared_ptr<Math::Quat>& rotation);

    const Math::Plain::Vec3& position() const { return m_position; }
    // As given, not made unit, until a composition or an inverse.
    const Math::Plain::Quat& rotation() const { return m_rotation; }

    // The inverse transform; its rotation is unit with w >= 0.
    AffineTransform invert() const;

private:
    Math::Plain::Vec3 m_position{0, 0, 0};
    Math::Plain::Quat m_rotation{0, 0, 0, 1};
};

// The composition that applies b first, then a; its rotation is unit with w >= 0.
AffineTransform operator*(const AffineTransform& a, const AffineTransform& b);

// The angle in radians, in [-pi, pi], that turns vector1 onto vector2, negative when that turn
// goes clockwise about rotVector (only the sense of rotVector counts). A vector shorter than the
// double epsilon gives 0.
double angleBetweenVectors(const Math::Plain::Vec3& vector1, const Math::Plain::Vec3& vector2,
                           const Math::Plain::Vec3& rotVector);

}  // namespace Physics3D
