// Rigid transforms and signed angles of mate snapping. Every operation goes through the Math
// bundle's 4x4 matrices, which fixes that rotations are used made unit and that every result
// rotation comes back unit with w >= 0.

#include "Physics3D/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Math/Matrix4x4.h"
#include "Math/Operators.h"

namespace {

AffineTransform fromMatrix(const Math::Matrix4x4& matrix) {
    return AffineTransform(matrix.getTranslate(), matrix.getRotate());
}

}  // namespace

AffineTransform::AffineTransform() : AffineTransform(nullptr, nullptr) {}

AffineTransform::AffineTransform(std::shared_ptr<Math::Vec3> position, std::shared_ptr<Math::Quat> rotation)
    : m_position(position ? std::move(position) : Math::Vec3::fromXYZ(0, 0, 0)),
      m_rotation(rotation ? std::move(rotation) : Math::Quat::fromXYZW(0, 0, 0, 1)) {}

AffineTransform AffineTransform::invert() const {
    return fromMatrix(*Math::Matrix4x4::fromVec3Quat(m_position, m_rotation)->inverse());
}

AffineTransform AffineTransform::inverse(const std::shared_ptr<Math::Vec3>& position,
                                         const std::shared_ptr<Math::Quat>& rotation) {
    return AffineTransform(position, rotation).invert();
}

AffineTransform operator*(const AffineTransform& a, const AffineTransform& b) {
    auto Ma = Math::Matrix4x4::fromVec3Quat(a.getPosition(), a.getRotation());
    auto Mb = Math::Matrix4x4::fromVec3Quat(b.getPosition(), b.getRotation());
    // Row-vector matrices: Mb · Ma applies Mb first.
    return fromMatrix(*(Mb * Ma));
}

double angleBetweenVectors(std::shared_ptr<Math::Vec3> vector1, std::shared_ptr<Math::Vec3> vector2,
                           std::shared_ptr<Math::Vec3> rotVector) {
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    // A NaN length is not short: it goes on and gives NaN.
    if (vector1->length() < epsilon || vector2->length() < epsilon) return 0.0;
    auto a = vector1->normal();
    auto b = vector2->normal();
    double dot_product = std::clamp(a->dot(b), -1.0, 1.0);
    double angle_radians = std::acos(dot_product);
    if (a->cross(b)->dot(rotVector) < 0) angle_radians = -angle_radians;
    return angle_radians;
}
