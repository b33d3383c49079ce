// Rigid transforms and signed angles of mate snapping. Invert and compose go the route of the
// Math bundle's 4x4 matrices (rotations used made unit, results unit with w >= 0), computed with
// the kernels behind Math::Matrix4x4 (fromVec3Quat, inverse, operator*, getTranslate,
// getRotate), so the bits are those of the matrix objects without allocating them.

#include "Physics3D/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics3D {

namespace {

namespace Plain = Math::Plain;

Plain::Mat4 matrixOf(const AffineTransform& t) { return Plain::fromVec3Quat(t.position(), t.rotation()); }

AffineTransform fromMatrix(const Plain::Mat4& m) {
    return AffineTransform({m(3, 0), m(3, 1), m(3, 2)}, Plain::rotationOf(m));
}

}  // namespace

AffineTransform::AffineTransform(const std::shared_ptr<Math::Vec3>& position,
                                 const std::shared_ptr<Math::Quat>& rotation) {
    if (position) m_position = {position->x(), position->y(), position->z()};
    if (rotation) m_rotation = {rotation->x(), rotation->y(), rotation->z(), rotation->w()};
}

AffineTransform AffineTransform::invert() const { return fromMatrix(Plain::rigidInverse(matrixOf(*this))); }

AffineTransform operator*(const AffineTransform& a, const AffineTransform& b) {
    // Row-vector matrices: Mb · Ma applies Mb first.
    return fromMatrix(Plain::product(matrixOf(b), matrixOf(a)));
}

double angleBetweenVectors(const Plain::Vec3& vector1, const Plain::Vec3& vector2, const Plain::Vec3& rotVector) {
    constexpr double epsilon = std::numeric_limits<double>::epsilon();
    // A NaN length is not short: it goes on and gives NaN.
    if (Plain::length(vector1) < epsilon || Plain::length(vector2) < epsilon) return 0.0;
    const Plain::Vec3 a = Plain::normal(vector1);
    const Plain::Vec3 b = Plain::normal(vector2);
    double dot_product = std::clamp(Plain::dot(a, b), -1.0, 1.0);
    double angle_radians = std::acos(dot_product);
    if (Plain::dot(Plain::cross(a, b), rotVector) < 0) angle_radians = -angle_radians;
    return angle_radians;
}

}  // namespace Physics3D
