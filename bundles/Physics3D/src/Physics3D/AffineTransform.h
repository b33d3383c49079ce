#pragma once
// The rigid transform of mate snapping: a position and a rotation, composed through the 4x4
// matrices of the Math bundle.
//
// Poses are named as in KDL: X_A_B is frame B expressed in frame A, so X_A_C = X_A_B * X_B_C.
// A transform maps a point x to R(q)·x + p, with q the rotation made unit; a * b applies b first.

#include <memory>

#include "Math/Quat.h"
#include "Math/Vec3.h"

class AffineTransform {
public:
    // The identity: position (0, 0, 0), rotation (0, 0, 0, 1).
    AffineTransform();
    // Keeps the given objects themselves; an empty part stands for the origin or the identity.
    AffineTransform(std::shared_ptr<Math::Vec3> position, std::shared_ptr<Math::Quat> rotation);

    // The held objects, never empty.
    const std::shared_ptr<Math::Vec3>& getPosition() const { return m_position; }
    const std::shared_ptr<Math::Quat>& getRotation() const { return m_rotation; }

    // The inverse transform; its rotation is unit with w >= 0.
    AffineTransform invert() const;
    // The inverse of AffineTransform(position, rotation), empty parts included.
    static AffineTransform inverse(const std::shared_ptr<Math::Vec3>& position,
                                   const std::shared_ptr<Math::Quat>& rotation);

private:
    std::shared_ptr<Math::Vec3> m_position;
    std::shared_ptr<Math::Quat> m_rotation;
};

// The composition that applies b first, then a; its rotation is unit with w >= 0.
AffineTransform operator*(const AffineTransform& a, const AffineTransform& b);

// The angle in radians, in [-pi, pi], that turns vector1 onto vector2, negative when that turn
// goes clockwise about rotVector (only the sense of rotVector counts). A vector shorter than the
// double epsilon gives 0.
double angleBetweenVectors(std::shared_ptr<Math::Vec3> vector1, std::shared_ptr<Math::Vec3> vector2,
                           std::shared_ptr<Math::Vec3> rotVector);
