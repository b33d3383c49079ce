// Rigid transforms and signed angles of mate snapping. Invert and compose go the route of the
// Math bundle's 4x4 matrices (rotations used made unit, results unit with w >= 0), computed with
// the kernels behind Math::Matrix4x4 (fromVec3Quat, inverse, operator*, getTranslate,
// getRotate), so the bits are those of the matrix objects without allocating them.

#include "Physics3D/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Math/Kernels.h"

namespace {

namespace Plain = Math::Plain;

Plain::Mat4 matrixOf(const AffineTransform& t) {
    const Math::Vec3& p = *t.getPosition();
    const Math::Quat& q = *t.getRotation();
    return Plain::fromVec3Quat({p.x(), p.y(), p.z()}, {q.x(), q.y(), q.z(), q.w()});
}

AffineTransform fromMatrix(const Plain::Mat4& m) {
    const Plain::Quat q = Plain::rotationOf(m);
    return AffineTransform(Math::Vec3::fromXYZ(m(3, 0), m(3, 1), m(3, 2)), Math::Quat::fromXYZW(q.x, q.y, q.z, q.w));
}

}  // namespace

AffineTransform::AffineTransform() : AffineTransform(nullptr, nullptr) {}

AffineTransform::AffineTransform(std::shared_ptr<Math::Vec3> position, std::shared_ptr<Math::Quat> rotation)
    : m_position(position ? std::move(position) : Math::Vec3::fromXYZ(0, 0, 0)),
      m_rotation(rotation ? std::move(rotation) : Math::Quat::fromXYZW(0, 0, 0, 1)) {}

AffineTransform AffineTransform::invert() const { return fromMatrix(Plain::rigidInverse(matrixOf(*this))); }

AffineTransform AffineTransform::inverse(const std::shared_ptr<Math::Vec3>& position,
                                         const std::shared_ptr<Math::Quat>& rotation) {
    return AffineTransform(position, rotation).invert();
}

AffineTransform operator*(const AffineTransform& a, const AffineTransform& b) {
    // Row-vector matrices: Mb · Ma applies Mb first.
    return fromMatrix(Plain::product(matrixOf(b), matrixOf(a)));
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
